#include "engine/physics/detail/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <typeinfo>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BodyRecord.h"

namespace engine::detail {
namespace {

// Pairs closer than this count as touching (the usual contact offset of game physics). Box-box
// contacts only appear once the boxes touch; other shapes report points a little ahead of that.
constexpr float kContactOffset = 0.01f;
// Infinite rays are cut here: Bullet needs an end point.
constexpr float kMaxRayLength = 1e6f;
// Contact manifolds and pair algorithms kept in Bullet's pools (see EnsureContext).
constexpr int kManifoldPool = 128;
constexpr int kAlgorithmPool = 256;
// Bodies and contact points the solver's arrays hold before they grow (see Solver).
constexpr int kReservedBodies = 32;
constexpr int kReservedContacts = 4 * kManifoldPool;
// Touching pairs and callbacks of one step the physics world's lists hold before they grow.
constexpr size_t kReservedPairs = 64;
// Contact points whose solver entries the end of a load reads: a line on a floor meets a dozen.
constexpr int kWarmContacts = 64;

// Broadphase groups: one bit per (body kind, trigger) combination, and masks that only let through
// the pairs that can ever raise a callback or push. Static-static pairs never form, so a level of
// touching floor boxes makes no pairs among itself.
int GroupOf(BodyKind kind, bool trigger) { return 1 << (static_cast<int>(kind) * 2 + (trigger ? 1 : 0)); }

bool PairWanted(BodyKind ka, bool ta, BodyKind kb, bool tb) {
    if (ka == BodyKind::Static && kb == BodyKind::Static) return false;
    if (ta || tb) return true;  // a trigger needs a rigid body on one side only
    return ka == BodyKind::Dynamic || kb == BodyKind::Dynamic;
}

int MaskOf(BodyKind kind, bool trigger) {
    int mask = 0;
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 2; ++t)
            if (PairWanted(kind, trigger, static_cast<BodyKind>(k), t != 0))
                mask |= GroupOf(static_cast<BodyKind>(k), t != 0);
    return mask;
}

float Combine(PhysicMaterialCombine ma, PhysicMaterialCombine mb, float a, float b) {
    switch (std::max(ma, mb)) {
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
    case PhysicMaterialCombine::Average: break;
    }
    return (a + b) * 0.5f;
}

btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    auto* ra = static_cast<const BodyRecord*>(a->getUserPointer());
    auto* rb = static_cast<const BodyRecord*>(b->getUserPointer());
    if (!ra || !rb) return a->getFriction() * b->getFriction();
    return Combine(ra->material.frictionCombine, rb->material.frictionCombine, ra->material.dynamicFriction,
                   rb->material.dynamicFriction);
}

btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    auto* ra = static_cast<const BodyRecord*>(a->getUserPointer());
    auto* rb = static_cast<const BodyRecord*>(b->getUserPointer());
    if (!ra || !rb) return a->getRestitution() * b->getRestitution();
    return Combine(ra->material.bounceCombine, rb->material.bounceCombine, ra->material.bounciness,
                   rb->material.bounciness);
}

// Bullet damps by (1 - d)^dt; this gives the per-step factor 1 / (1 + drag * dt) at the fixed step.
float DampingFor(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
    const float perStep = 1.0f / (1.0f + drag * dt);
    return std::clamp(1.0f - std::pow(perStep, 1.0f / dt), 0.0f, 1.0f);
}

btVector3 Axes(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
    auto free = [c](RigidbodyConstraints bit) { return (c & bit) == RigidbodyConstraints::None ? 1.0f : 0.0f; };
    return {free(x), free(y), free(z)};
}

btVector3 LinearFactor(RigidbodyConstraints c) {
    return Axes(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                RigidbodyConstraints::FreezePositionZ);
}

btVector3 AngularFactor(RigidbodyConstraints c) {
    return Axes(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                RigidbodyConstraints::FreezeRotationZ);
}

// Bullet's per-step arrays grow on first use, so the first steps after a level loads would allocate
// while the line first meets the floor. They are given room once, when the world is made, for as
// many contacts as the pools hold. Capacity only: no result changes.
class Solver final : public btSequentialImpulseConstraintSolver {
public:
    void Reserve(int bodies, int contacts) {
        m_tmpSolverBodyPool.reserve(bodies);
        m_tmpSolverContactConstraintPool.reserve(contacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(contacts * 2);
        m_orderTmpConstraintPool.reserve(contacts);
        m_orderFrictionConstraintPool.reserve(contacts * 2);
    }
    // Reads the first entries of the reserved pools, which the load made before everything else and
    // which its first contacts write; only the sizes are set and put back, so nothing changes.
    void Touch(int bodies, int contacts);
};

class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    void Reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }
};

// Reads a block, one byte per cache line, so that its lines are in the caches and its pages in
// the TLB. Changes nothing.
void Touch(const void* p, size_t bytes) {
    if (!p || bytes == 0) return;
    const volatile char* c = static_cast<const volatile char*>(p);
    char sink = 0;
    for (size_t i = 0; i < bytes; i += 64) sink = static_cast<char>(sink ^ c[i]);
    sink = static_cast<char>(sink ^ c[bytes - 1]);
    (void)sink;
}

template <class T> void TouchArray(const btAlignedObjectArray<T>& a) {
    if (a.size() > 0) Touch(&a[0], sizeof(T) * static_cast<size_t>(a.size()));
}

// The first `count` entries of an array's room, used or not.
template <class T> void TouchRoom(btAlignedObjectArray<T>& a, int count) {
    const int size = a.size();
    count = std::min(count, a.capacity());
    if (count <= 0) return;
    if (count > size) a.resizeNoInitialize(count);
    Touch(&a[0], sizeof(T) * static_cast<size_t>(count));
    if (count > size) a.resizeNoInitialize(size);
}

void Solver::Touch(int bodies, int contacts) {
    TouchRoom(m_tmpSolverBodyPool, bodies);
    TouchRoom(m_tmpSolverContactConstraintPool, contacts);
    TouchRoom(m_tmpSolverContactFrictionConstraintPool, contacts * 2);
    TouchRoom(m_orderTmpConstraintPool, contacts);
    TouchRoom(m_orderFrictionConstraintPool, contacts * 2);
}

void TouchPool(btPoolAllocator* pool) {
    if (pool) Touch(pool->getPoolAddress(), static_cast<size_t>(pool->getElementSize() * pool->getMaxCount()));
}

// Bullet's pair cache and dynamics world, with a way to read their arrays after a load.
class PairCache final : public btHashedOverlappingPairCache {
public:
    void Touch() const {
        TouchArray(getOverlappingPairArray());
        TouchArray(m_hashTable);
        TouchArray(m_next);
    }
};

class World final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void Touch() const {
        detail::Touch(this, sizeof(*this));
        TouchArray(m_collisionObjects);
        TouchArray(m_nonStaticRigidBodies);
    }
};

// A private world of one box resting on another, stepped at the end of a load. A level's load
// reads and writes far more than the caches hold, and pushes Bullet's step code out of them: the
// first two steps after it then spend most of their time fetching that code (broadphase update,
// pair dispatch, contact generation, the solver) while the line first meets the floor. Stepping this
// world runs the same code beforehand. It shares nothing with the real world (its own pools,
// broadphase, solver and bodies), so no result of the real world changes.
class RehearsalWorld {
public:
    RehearsalWorld()
        : config_(SmallPools()),
          dispatcher_(&config_),
          world_(&dispatcher_, &broadphase_, &solver_, &config_),
          floorShape_(btVector3(2, 0.5f, 2)),
          boxShape_(btVector3(0.5f, 0.5f, 0.5f)),
          floor_(0, nullptr, &floorShape_),
          box_(1, nullptr, &boxShape_, Inertia(boxShape_)) {
        floor_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world_.addRigidBody(&floor_);
        world_.addRigidBody(&box_);
    }
    ~RehearsalWorld() {
        world_.removeRigidBody(&box_);
        world_.removeRigidBody(&floor_);
    }

    // Drops the box onto the floor from just above it: the first step finds the pair, the second
    // the contacts and solves them.
    void Run(float dt) {
        const btTransform start(btQuaternion::getIdentity(), btVector3(0, 0.501f, 0));
        box_.setWorldTransform(start);
        box_.setInterpolationWorldTransform(start);
        box_.setLinearVelocity(btVector3(0, 0, 0));
        box_.setAngularVelocity(btVector3(0, 0, 0));
        box_.activate(true);
        world_.updateSingleAabb(&box_);
        for (int i = 0; i < 3; ++i) world_.stepSimulation(dt, 0);
    }

private:
    static btDefaultCollisionConstructionInfo SmallPools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 4;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 4;
        return info;
    }
    static btVector3 Inertia(const btBoxShape& shape) {
        btVector3 inertia(0, 0, 0);
        shape.calculateLocalInertia(1, inertia);
        return inertia;
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    btBoxShape floorShape_, boxShape_;
    btRigidBody floor_, box_;
};

enum class EventKind : uint8_t { TriggerExit, TriggerEnter, CollisionEnter };

// A pair touching at the end of a step, keyed by the two colliders' ids (a < b).
struct Pair {
    uint64_t a = 0, b = 0;
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    bool trigger = false;
    const btPersistentManifold* manifold = nullptr;
    bool aIsBody0 = true;
    bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool SameKey(const Pair& o) const { return a == o.a && b == o.b; }
};

// A callback to make once the step is over. Its contacts (seen from a) are a run of the step's
// contact list, so that a step that meets new contacts allocates nothing once the lists have grown.
struct Event {
    EventKind kind;
    Collider* a;
    Collider* b;
    uint32_t firstContact = 0;
    uint32_t contactCount = 0;
    Vector3 relativeVelocity{};  // b's velocity minus a's
};

// Whether a component is a behaviour, by its class: a dynamic_cast per component per callback took a
// sixth of the step in which the line lands on a few boxes. Classes are few; the answer is kept per
// class (main thread only, as is all of physics).
MonoBehaviour* AsBehaviour(Component* c) {
    static std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(*c);
    for (const auto& [t, isBehaviour] : known)
        if (t == type) return isBehaviour ? static_cast<MonoBehaviour*>(c) : nullptr;
    auto* mb = dynamic_cast<MonoBehaviour*>(c);
    known.emplace_back(type, mb != nullptr);
    return mb;
}

// Calls the callback on every enabled behaviour of `self`'s object. An earlier callback of the same
// step may have destroyed either collider: a destroyed receiver gets nothing, a destroyed `other`
// is still passed (it is freed at the end of the frame; IsDestroyed tells). `targets` is scratch
// space, the behaviours as they were before the first call.
void Deliver(Collider* self, Collider* other, EventKind kind, const Collision* collision,
             std::vector<Ref<MonoBehaviour>>& targets) {
    if (self->IsDestroyed()) return;
    targets.clear();
    for (auto& c : self->gameObject()->components())
        if (MonoBehaviour* mb = AsBehaviour(c.get()); mb && !mb->IsDestroyed()) targets.emplace_back(mb);
    for (auto& ref : targets) {
        MonoBehaviour* mb = ref.get();
        if (!mb || !mb->isActiveAndEnabled()) continue;
        switch (kind) {
        case EventKind::TriggerEnter: mb->OnTriggerEnter(other); break;
        case EventKind::TriggerExit: mb->OnTriggerExit(other); break;
        case EventKind::CollisionEnter: mb->OnCollisionEnter(*collision); break;
        }
    }
    targets.clear();
}

}  // namespace

struct PhysicsWorld::Impl {
    std::vector<std::unique_ptr<BodyRecord>> records;
    std::vector<BodyRecord*> moving;  // records with a rigid body
    // Static objects made since the broadphase last took them in. Bullet inserts objects into its
    // tree one by one and never rebalances: a level laid out in order makes a tree as deep as a list,
    // built in quadratic time, then moved from Bullet's tree of new objects to its tree of resting
    // ones (the same again, two steps later) and reworked over the next hundred steps. Static
    // objects are put straight into the resting tree instead, a level's worth at a time.
    std::vector<BodyRecord*> pendingStatics;
    std::vector<Transform*> moved;  // the transforms taken in by the current sync
    std::vector<Pair> touching;
    std::vector<Pair> found;
    // The step's callbacks and what they hand out: kept from step to step (cleared, not freed), so
    // that the steps after a load, when the line first meets the floor, do not wait on the heap.
    std::vector<Event> events;
    std::vector<Event> orderedEvents;
    std::vector<ContactPoint> eventContacts;
    std::vector<Ref<MonoBehaviour>> targets;
    Collision forA, forB;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<PairCache> pairCache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<Solver> solver;
    // Simulated bodies only. Bullet walks every object of a dynamics world several times per step,
    // so static colliders are kept out of it: their objects live in the shared broadphase alone,
    // where pairs, contacts and ray casts see them.
    std::unique_ptr<World> dynamics;
    std::unique_ptr<RehearsalWorld> rehearsal;  // made with the first load that has bodies
    // The pairs PrepareContacts gave their algorithms, in that order, until the next step uses them.
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> prepared;

    ~Impl() { Teardown(); }

    // The prepared algorithms match what the first step would make only while the pairs stay as
    // the load left them: before anything changes them (a body built, removed, moved or teleported,
    // statics added), they are freed again, newest first, which leaves Bullet's manifold list as it
    // was before, and the step makes them itself.
    void DropPrepared() {
        if (prepared.empty()) return;
        btOverlappingPairCache* cache = broadphase->getOverlappingPairCache();
        for (auto it = prepared.rbegin(); it != prepared.rend(); ++it)
            if (btBroadphasePair* pair = cache->findPair(it->first, it->second); pair && pair->m_algorithm)
                cache->cleanOverlappingPair(*pair, dispatcher.get());
        prepared.clear();
    }

    void Teardown() {
        prepared.clear();
        // The dynamics world takes its bodies' broadphase entries (and their pairs) with it; static
        // entries are not in any world, and the broadphase frees only its tree nodes.
        dynamics.reset();
        for (auto& r : records)
            if (r->object && !r->body()) FreeStaticProxy(*r->object);
        for (auto& r : records) Unlink(*r);
        records.clear();
        moving.clear();
        pendingStatics.clear();
        for (Transform* t : Transform::movedBodies())
            if (t) t->movedSlot_ = -1;
        Transform::movedBodies().clear();
        touching.clear();
        found.clear();
        solver.reset();
        broadphase.reset();
        pairCache.reset();
        dispatcher.reset();
        config.reset();
    }

    static void FreeStaticProxy(btCollisionObject& obj) {
        if (btBroadphaseProxy* proxy = obj.getBroadphaseHandle()) {
            static_cast<btDbvtProxy*>(proxy)->~btDbvtProxy();
            btAlignedFree(proxy);
        }
        obj.setBroadphaseHandle(nullptr);
    }

    // Takes the record off its transform's chain; a transform with no collider left is not listed.
    static void Unlink(BodyRecord& r) {
        Transform* t = r.transform;
        for (BodyRecord** link = &t->bodies_; *link; link = &(*link)->nextOnTransform) {
            if (*link != &r) continue;
            *link = r.nextOnTransform;
            break;
        }
        r.nextOnTransform = nullptr;
        if (!t->bodies_) t->Unlist();
    }
};

PhysicsWorld& PhysicsWorld::Instance() {
    // Never destroyed: colliders torn down during static destruction still find it.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

namespace {

void EnsureContext(PhysicsWorld::Impl& im, PhysicsWorld* self, Vector3 gravity) {
    if (im.dynamics) return;
    gCalculateCombinedFrictionCallback = &CombinedFriction;
    gCalculateCombinedRestitutionCallback = &CombinedRestitution;
    // Bullet's default pools hold 4,096 manifolds and 4,096 pair algorithms: megabytes touched at
    // start-up for a world whose bodies touch a handful of boxes at a time. Past the pool Bullet
    // allocates each one on its own, so the size changes no result, only where they live.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
    im.config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    im.dispatcher = std::make_unique<Dispatcher>(im.config.get());
    im.dispatcher->Reserve(kManifoldPool);
    im.pairCache = std::make_unique<PairCache>();
    im.broadphase = std::make_unique<btDbvtBroadphase>(im.pairCache.get());
    for (btDbvt& tree : im.broadphase->m_sets) tree.m_stkStack.reserve(btDbvt::DOUBLE_STACKSIZE);
    im.solver = std::make_unique<Solver>();
    im.solver->Reserve(kReservedBodies, kReservedContacts);
    im.dynamics = std::make_unique<World>(im.dispatcher.get(), im.broadphase.get(), im.solver.get(), im.config.get());
    im.dynamics->setGravity(ToBt(gravity));
    im.dynamics->setForceUpdateAllAabbs(false);
    // Bullet reworks 1% of the resting tree per step for a hundred steps whenever anything comes to
    // rest; that tree is built balanced here, so one piece per step is enough.
    im.broadphase->m_fupdates = 0;
    Engine::Instance().AddSubsystem(self, SubsystemOrder::Physics);
    // A loaded scene's static colliders go into the broadphase with the load, not in its first frame.
    static bool listening = false;
    if (!listening) {
        listening = true;
        SceneManager::sceneLoaded().Connect([self](Scene*, LoadSceneMode) {
            self->CommitStatics();
            self->PrepareContacts();
        });
    }
}

// The collider's world pose: the transform's, moved to the collider's centre.
btTransform PoseOf(const BodyRecord& r) {
    const Quaternion q = r.transform->rotation();
    Vector3 origin = r.transform->position();
    if (r.offset.x != 0 || r.offset.y != 0 || r.offset.z != 0) origin += q * r.offset;
    return btTransform(ToBt(q), ToBt(origin));
}

void RememberPose(BodyRecord& r, const btTransform& pose) {
    r.lastOrigin = pose.getOrigin();
    r.lastRotation = pose.getRotation();
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& desc, Vector3 scale) {
    const Vector3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    if (desc.kind == ColliderShape::Kind::Sphere)
        return std::make_unique<btSphereShape>(std::fabs(desc.radius) * std::max({s.x, s.y, s.z}));
    const Vector3 half{std::fabs(desc.size.x) * s.x * 0.5f, std::fabs(desc.size.y) * s.y * 0.5f,
                       std::fabs(desc.size.z) * s.z * 0.5f};
    return std::make_unique<btBoxShape>(ToBt(half));
}

}  // namespace

// ---- records ----

// The parts of the world that reach into colliders and rigid bodies.
struct PhysicsAccess {
    using Impl = PhysicsWorld::Impl;

    static void Unlist(Transform& t) { t.Unlist(); }

    // The active Rigidbody on the collider's object if it is free for this record (or already its
    // own); `taken` when another collider holds it.
    static Rigidbody* FreeRigidbodyFor(Collider* c, const BodyRecord* self, bool* taken) {
        *taken = false;
        for (auto& comp : c->gameObject()->components()) {
            auto* rb = dynamic_cast<Rigidbody*>(comp.get());
            if (!rb || rb->IsDestroyed()) continue;
            if (!rb->active_) return nullptr;
            if (rb->record_ && rb->record_ != self) {
                *taken = true;
                return nullptr;
            }
            return rb;
        }
        return nullptr;
    }

    static void Build(Impl& im, BodyRecord& r, Vector3 gravity) {
        im.DropPrepared();
        Collider* c = r.collider;
        const Vector3 scale = r.transform->lossyScale();
        const ColliderShape desc = c->Shape();
        r.builtScale = scale;
        r.trigger = c->isTrigger();
        r.material = c->material();
        r.offset = Vector3::Scale(desc.center, scale);
        r.shape = MakeShape(desc, scale);
        r.kind = !r.rb ? BodyKind::Static : (r.rb->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic);
        r.movedKinematic = false;
        const btTransform pose = PoseOf(r);
        RememberPose(r, pose);
        const int group = GroupOf(r.kind, r.trigger);
        const int mask = MaskOf(r.kind, r.trigger);
        const int responseFlag = r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;

        if (r.kind == BodyKind::Static) {
            auto obj = std::make_unique<btCollisionObject>();
            obj->setCollisionShape(r.shape.get());
            obj->setWorldTransform(pose);
            obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | responseFlag);
            obj->setFriction(r.material.dynamicFriction);
            obj->setRestitution(r.material.bounciness);
            obj->setUserPointer(&r);
            // Asleep, so that pairs with sleeping bodies are skipped; static objects never wake.
            obj->setActivationState(ISLAND_SLEEPING);
            r.object = std::move(obj);
            r.group = group;
            r.mask = mask;
            r.pending = static_cast<int>(im.pendingStatics.size());
            im.pendingStatics.push_back(&r);
            return;
        }

        Rigidbody* rb = r.rb;
        const float mass = r.kind == BodyKind::Dynamic ? rb->mass() : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) r.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, r.shape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_friction = r.material.dynamicFriction;
        info.m_restitution = r.material.bounciness;
        auto body = std::make_unique<btRigidBody>(info);
        int flags = body->getCollisionFlags() | responseFlag;
        if (r.kind == BodyKind::Kinematic) {
            // A zero mass marks the body static; a kinematic one must not be, or Bullet never
            // simulates it as moving.
            flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        body->setCollisionFlags(flags);
        body->setUserPointer(&r);
        body->setSleepingThresholds(0.1f, 0.1f);
        btRigidBody* raw = body.get();
        r.object = std::move(body);
        im.dynamics->addRigidBody(raw, group, mask);
        ApplySettings(r, gravity);
        if (r.kind == BodyKind::Dynamic) {
            raw->setLinearVelocity(ToBt(rb->velocity_) * raw->getLinearFactor());
            raw->setAngularVelocity(ToBt(rb->angularVelocity_) * raw->getAngularFactor());
        }
        raw->activate(true);
        // The body enters the broadphase with its box as its first step makes it: grown by the
        // contact threshold, and by Bullet's margin. A line placed a hair above the floor then has
        // its floor pairs before that step, where a load prepares them, and the step itself does
        // not search the tree for them.
        im.dynamics->updateSingleAabb(raw);
        r.moving = static_cast<int>(im.moving.size());
        im.moving.push_back(&r);
        rb->record_ = &r;
    }

    static void Unbuild(Impl& im, BodyRecord& r) {
        if (!r.object) return;
        im.DropPrepared();
        if (btRigidBody* body = r.body()) {
            if (r.rb) {
                if (r.kind == BodyKind::Dynamic) {
                    r.rb->velocity_ = FromBt(body->getLinearVelocity());
                    r.rb->angularVelocity_ = FromBt(body->getAngularVelocity());
                }
                r.rb->record_ = nullptr;
            }
            im.dynamics->removeRigidBody(body);
            const int i = r.moving;
            if (i >= 0) {
                im.moving[i] = im.moving.back();
                im.moving[i]->moving = i;
                im.moving.pop_back();
            }
            r.moving = -1;
        } else if (r.pending >= 0) {
            BodyRecord* last = im.pendingStatics.back();
            im.pendingStatics[static_cast<size_t>(r.pending)] = last;
            last->pending = r.pending;
            im.pendingStatics.pop_back();
            r.pending = -1;
        } else if (btBroadphaseProxy* proxy = r.object->getBroadphaseHandle()) {
            im.broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, im.dispatcher.get());
            im.broadphase->destroyProxy(proxy, im.dispatcher.get());
            r.object->setBroadphaseHandle(nullptr);
        }
        r.object.reset();
        r.shape.reset();
    }

    static void ApplySettings(BodyRecord& r, Vector3 gravity) {
        btRigidBody* body = r.body();
        Rigidbody* rb = r.rb;
        if (!body || !rb || r.kind != BodyKind::Dynamic) return;
        if (rb->useGravity()) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(ToBt(gravity));
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        const float dt = Time::fixedDeltaTime();
        body->setDamping(DampingFor(rb->drag(), dt), DampingFor(rb->angularDrag(), dt));
        body->setLinearFactor(LinearFactor(rb->constraints()));
        body->setAngularFactor(AngularFactor(rb->constraints()));
        body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
        body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
        body->activate();
    }

    static void ApplyMove(Impl& im, BodyRecord& r) {
        Rigidbody* rb = r.rb;
        if (!rb->movePosition_ && !rb->moveRotation_) return;
        im.DropPrepared();
        btRigidBody* body = r.body();
        btTransform pose = body->getWorldTransform();
        const Quaternion rot = rb->moveRotation_ ? rb->moveRotation_->normalized() : FromBt(pose.getRotation());
        if (rb->moveRotation_) pose.setRotation(ToBt(rot));
        if (rb->movePosition_) pose.setOrigin(ToBt(*rb->movePosition_ + rot * r.offset));
        rb->movePosition_.reset();
        rb->moveRotation_.reset();
        body->setWorldTransform(pose);
        if (r.kind == BodyKind::Kinematic) {
            // The interpolation pose stays where the body was: the step reads the sweep as velocity.
            r.movedKinematic = true;
        } else {
            body->setInterpolationWorldTransform(pose);
        }
        body->activate(true);
    }
};

void PhysicsWorld::AddCollider(Collider* collider) {
    if (collider->record_ || !collider->gameObject()) return;
    Impl& im = *impl_;
    EnsureContext(im, this, gravity_);
    bool taken = false;
    Rigidbody* rb = PhysicsAccess::FreeRigidbodyFor(collider, nullptr, &taken);
    if (taken) {
        Debug::LogError("Only one collider per Rigidbody is simulated; '" + collider->name() +
                        "' has another one, this collider is left out of physics");
        return;
    }
    auto rec = std::make_unique<BodyRecord>();
    BodyRecord* r = rec.get();
    r->collider = collider;
    r->transform = collider->transform();
    r->rb = rb;
    r->id = collider->GetInstanceID();
    r->index = im.records.size();
    im.records.push_back(std::move(rec));
    Transform* t = r->transform;
    r->nextOnTransform = t->bodies_;
    t->bodies_ = r;
    // Built where the transform stands: that change is taken in, unless the transform is listed
    // for another collider on it.
    if (t->movedSlot_ < 0) t->hasChanged = false;
    collider->record_ = r;
    PhysicsAccess::Build(im, *r, gravity_);
}

void PhysicsWorld::RemoveCollider(Collider* collider) {
    BodyRecord* r = collider->record_;
    if (!r) return;
    Impl& im = *impl_;
    const uint64_t id = r->id;
    im.touching.erase(
        std::remove_if(im.touching.begin(), im.touching.end(), [id](const Pair& p) { return p.a == id || p.b == id; }),
        im.touching.end());
    PhysicsAccess::Unbuild(im, *r);
    Impl::Unlink(*r);
    collider->record_ = nullptr;
    const size_t i = r->index;
    if (i + 1 != im.records.size()) {
        im.records[i] = std::move(im.records.back());
        im.records[i]->index = i;
    }
    im.records.pop_back();
}

void PhysicsWorld::RebuildCollider(Collider* collider) {
    BodyRecord* r = collider->record_;
    if (!r) return;
    PhysicsAccess::Unbuild(*impl_, *r);
    bool taken = false;
    r->rb = PhysicsAccess::FreeRigidbodyFor(collider, r, &taken);
    PhysicsAccess::Build(*impl_, *r, gravity_);
}

void PhysicsWorld::AttachRigidbody(Rigidbody* rb) {
    rb->active_ = true;
    Collider* first = nullptr;
    std::vector<Collider*> extra;
    for (auto& comp : rb->gameObject()->components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !c->record_) continue;
        if (!first) {
            first = c;
        } else {
            extra.push_back(c);
        }
    }
    for (Collider* c : extra) {
        Debug::LogError("Only one collider per Rigidbody is simulated; '" + c->name() +
                        "' has another one, this collider is left out of physics");
        RemoveCollider(c);
    }
    if (first) RebuildCollider(first);
}

void PhysicsWorld::DetachRigidbody(Rigidbody* rb) {
    rb->active_ = false;
    BodyRecord* r = rb->record_;
    if (!r) return;
    PhysicsAccess::Unbuild(*impl_, *r);
    r->rb = nullptr;
    PhysicsAccess::Build(*impl_, *r, gravity_);
}

void PhysicsWorld::RebuildRigidbody(Rigidbody* rb) {
    BodyRecord* r = rb->record_;
    if (!r) return;
    PhysicsAccess::Unbuild(*impl_, *r);
    r->rb = rb;
    PhysicsAccess::Build(*impl_, *r, gravity_);
}

void PhysicsWorld::ApplyRigidbodySettings(Rigidbody* rb) {
    if (rb->record_) PhysicsAccess::ApplySettings(*rb->record_, gravity_);
}

// ---- body state ----

Vector3 PhysicsWorld::BodyVelocity(const Rigidbody* rb) const {
    return rb->record_ ? FromBt(rb->record_->body()->getLinearVelocity()) : rb->velocity_;
}

Vector3 PhysicsWorld::BodyAngularVelocity(const Rigidbody* rb) const {
    return rb->record_ ? FromBt(rb->record_->body()->getAngularVelocity()) : rb->angularVelocity_;
}

void PhysicsWorld::SetBodyVelocity(Rigidbody* rb, Vector3 v) {
    if (!rb->record_ || rb->record_->kind != BodyKind::Dynamic) return;
    btRigidBody* body = rb->record_->body();
    body->setLinearVelocity(ToBt(v) * body->getLinearFactor());
    body->activate();
}

void PhysicsWorld::SetBodyAngularVelocity(Rigidbody* rb, Vector3 w) {
    if (!rb->record_ || rb->record_->kind != BodyKind::Dynamic) return;
    btRigidBody* body = rb->record_->body();
    body->setAngularVelocity(ToBt(w) * body->getAngularFactor());
    body->activate();
}

void PhysicsWorld::AddBodyForce(Rigidbody* rb, Vector3 force, ForceMode mode) {
    if (!rb->record_ || rb->record_->kind != BodyKind::Dynamic) return;
    btRigidBody* body = rb->record_->body();
    const btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force: body->applyCentralForce(f); break;
    case ForceMode::Acceleration: body->applyCentralForce(f * rb->mass()); break;
    case ForceMode::Impulse: body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
        body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor());
        break;
    }
    body->activate();
}

bool PhysicsWorld::BodySleeping(const Rigidbody* rb) const { return rb->record_ && !rb->record_->body()->isActive(); }

void PhysicsWorld::WakeBody(Rigidbody* rb) {
    if (rb->record_) rb->record_->body()->activate(true);
}

void PhysicsWorld::set_gravity(Vector3 g) {
    gravity_ = g;
    if (!impl_->dynamics) return;
    impl_->dynamics->setGravity(ToBt(g));
    // The world only updates awake bodies; sleeping ones must not wake up with the old value.
    for (BodyRecord* r : impl_->moving) PhysicsAccess::ApplySettings(*r, g);
}

size_t PhysicsWorld::colliderCount() const { return impl_->records.size(); }

size_t PhysicsWorld::manifoldCount() const {
    return impl_->dispatcher ? static_cast<size_t>(impl_->dispatcher->getNumManifolds()) : 0;
}

// ---- the step ----

namespace {

void Teleport(PhysicsWorld::Impl& im, BodyRecord& r) {
    const btTransform pose = PoseOf(r);
    // A change that lands where the body already is (a new object's first step, a re-parenting
    // that keeps the world pose) costs nothing.
    if (pose.getOrigin() == r.lastOrigin && pose.getRotation() == r.lastRotation) return;
    im.DropPrepared();
    RememberPose(r, pose);
    if (r.kind == BodyKind::Static) {
        r.object->setWorldTransform(pose);
        // Not in the broadphase yet: it goes in where it stands now.
        btBroadphaseProxy* proxy = r.object->getBroadphaseHandle();
        if (!proxy) return;
        // As Bullet's own AABB update: the box grown by the contact breaking threshold.
        btVector3 lo, hi;
        r.object->getCollisionShape()->getAabb(pose, lo, hi);
        const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        im.broadphase->setAabb(proxy, lo - margin, hi + margin, im.dispatcher.get());
        return;
    }
    // A teleport: a kinematic body gets no velocity to push with (MovePosition sweeps), a dynamic
    // one keeps its own. A body moved by code must be woken after every move, or it falls asleep
    // and stops reporting contacts.
    btRigidBody* body = r.body();
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    body->activate(true);
    im.dynamics->updateSingleAabb(body);
}

void WriteBack(BodyRecord& r) {
    btRigidBody* body = r.body();
    const btTransform& pose = body->getWorldTransform();
    const btVector3 origin = pose.getOrigin();
    // Bullet rebuilds the basis from a quaternion every step, so a body that cannot turn would
    // come back with rounding noise; its rotation is never written.
    const bool canTurn = !body->getAngularFactor().isZero() || r.movedKinematic;
    const btQuaternion q = pose.getRotation();
    const bool turned = canTurn && !(q == r.lastRotation);
    const bool moved = !(origin == r.lastOrigin);
    if (!turned && !moved) return;
    Transform* t = r.transform;
    const Quaternion rot = turned ? FromBt(q) : t->rotation();
    if (turned) t->set_rotation(rot);
    Vector3 position = FromBt(origin);
    if (r.offset.x != 0 || r.offset.y != 0 || r.offset.z != 0) position -= rot * r.offset;
    t->set_position(position);
    // Not a move by code: the next step must not teleport the body to where it already is (the
    // colliders of its children do move with it).
    t->hasChanged = false;
    PhysicsAccess::Unlist(*t);
    r.lastOrigin = origin;
    if (turned) r.lastRotation = q;
}

// ---- static objects into the broadphase ----

// Adds the pairs of the broadphase entry `proxy` with every entry of a tree whose box overlaps
// `volume`; the pair cache's filter drops the ones never wanted (static with static).
struct PairFinder final : btDbvt::ICollide {
    btOverlappingPairCache* cache = nullptr;
    btDbvtProxy* proxy = nullptr;
    void Process(const btDbvtNode* leaf) override {
        auto* other = static_cast<btDbvtProxy*>(leaf->data);
        if (other != proxy) cache->addOverlappingPair(proxy, other);
    }
};

btDbvtNode* NewNode() { return new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode(); }

struct Leaf {
    btDbvtNode* node;
    btVector3 centre;
};

// A balanced tree over leaves[0, n): split at the median along the widest spread of the centres.
btDbvtNode* BuildTopDown(Leaf* leaves, size_t n, btDbvtNode* parent) {
    if (n == 1) {
        leaves[0].node->parent = parent;
        return leaves[0].node;
    }
    btVector3 lo = leaves[0].centre, hi = lo;
    for (size_t i = 1; i < n; ++i) {
        lo.setMin(leaves[i].centre);
        hi.setMax(leaves[i].centre);
    }
    const int axis = (hi - lo).maxAxis();
    Leaf* mid = leaves + n / 2;
    std::nth_element(leaves, mid, leaves + n,
                     [axis](const Leaf& a, const Leaf& b) { return a.centre[axis] < b.centre[axis]; });
    btDbvtNode* node = NewNode();
    node->parent = parent;
    node->childs[0] = BuildTopDown(leaves, n / 2, node);
    node->childs[1] = BuildTopDown(mid, n - n / 2, node);
    Merge(node->childs[0]->volume, node->childs[1]->volume, node->volume);
    return node;
}

// Collects the leaves of a tree and frees its inner nodes. Without recursion: a tree Bullet grew
// one insert at a time may be as deep as it has leaves.
void TakeLeaves(btDbvtNode* root, std::vector<Leaf>& out) {
    std::vector<btDbvtNode*> stack{root};
    while (!stack.empty()) {
        btDbvtNode* node = stack.back();
        stack.pop_back();
        if (node->isleaf()) {
            out.push_back(Leaf{node, node->volume.Center()});
            continue;
        }
        stack.push_back(node->childs[1]);
        stack.push_back(node->childs[0]);
        node->~btDbvtNode();
        btAlignedFree(node);
    }
}

// Puts the waiting static objects into the broadphase's tree of resting objects, with the entries
// Bullet itself would make: a batch at least an eighth the size of that tree rebuilds it top-down in
// one pass; a smaller one is inserted in a scrambled order, since neighbours inserted one after the
// other stack up into a chain.
void InsertStatics(PhysicsWorld::Impl& im) {
    im.DropPrepared();
    btDbvtBroadphase& bp = *im.broadphase;
    btDbvt& tree = bp.m_sets[1];
    const size_t count = im.pendingStatics.size();
    const bool rebuild = count * 8 >= static_cast<size_t>(tree.m_leaves);
    std::vector<Leaf> leaves;
    std::vector<btDbvtProxy*> added;
    added.reserve(count);
    for (BodyRecord* r : im.pendingStatics) {
        r->pending = -1;
        btCollisionObject* obj = r->object.get();
        // As Bullet makes the entry of an object added to a world: the shape's box, not grown.
        btVector3 lo, hi;
        obj->getCollisionShape()->getAabb(obj->getWorldTransform(), lo, hi);
        auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(lo, hi, obj, r->group, r->mask);
        proxy->m_uniqueId = ++bp.m_gid;
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        btDbvtProxy*& list = bp.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
        proxy->links[0] = nullptr;
        proxy->links[1] = list;
        if (list) list->links[0] = proxy;
        list = proxy;
        obj->setBroadphaseHandle(proxy);
        added.push_back(proxy);
    }
    im.pendingStatics.clear();
    if (rebuild) {
        leaves.reserve(static_cast<size_t>(tree.m_leaves) + count);
        if (tree.m_root) TakeLeaves(tree.m_root, leaves);
        for (btDbvtProxy* proxy : added) {
            btDbvtNode* node = NewNode();
            node->volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
            node->childs[1] = nullptr;
            node->data = proxy;
            proxy->leaf = node;
            leaves.push_back(Leaf{node, node->volume.Center()});
        }
        tree.m_root = BuildTopDown(leaves.data(), leaves.size(), nullptr);
        tree.m_leaves = static_cast<int>(leaves.size());
    } else {
        // A fixed scramble (a stride prime to the count): the same level always makes the same tree.
        size_t stride = count / 2 + 1;
        while (std::gcd(stride, count) != 1) ++stride;
        for (size_t i = 0, k = 0; i < count; ++i, k = (k + stride) % count) {
            btDbvtProxy* proxy = added[k];
            proxy->leaf = tree.insert(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
        }
    }
    // Pairs with the bodies, which Bullet finds when an object is added: from whichever side has fewer.
    PairFinder finder;
    finder.cache = bp.getOverlappingPairCache();
    if (count <= im.moving.size()) {
        for (btDbvtProxy* proxy : added) {
            finder.proxy = proxy;
            const btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
            bp.m_sets[0].collideTV(bp.m_sets[0].m_root, volume, finder);
            tree.collideTV(tree.m_root, volume, finder);
        }
    } else {
        for (BodyRecord* r : im.moving) {
            auto* proxy = static_cast<btDbvtProxy*>(r->object->getBroadphaseHandle());
            if (!proxy) continue;
            finder.proxy = proxy;
            tree.collideTV(tree.m_root, proxy->leaf->volume, finder);
        }
    }
    bp.m_needcleanup = true;
}

// A collider's part of the world and of its object: what a step, a ray or a callback reads of it.
void TouchRecord(const BodyRecord& r) {
    Touch(&r, sizeof(r));
    Touch(r.object.get(), r.body() ? sizeof(btRigidBody) : sizeof(btCollisionObject));
    const btCollisionShape* shape = r.shape.get();
    if (shape) Touch(shape, shape->getShapeType() == BOX_SHAPE_PROXYTYPE ? sizeof(btBoxShape) : sizeof(btSphereShape));
    Touch(r.object->getBroadphaseHandle(), sizeof(btDbvtProxy));
    Touch(r.collider, sizeof(Collider));
    GameObject* go = r.collider->gameObject();
    Touch(go, sizeof(GameObject));
    const auto& components = go->components();
    Touch(components.data(), components.size() * sizeof(components[0]));
    for (const auto& c : components) Touch(c.get(), sizeof(Component));
}

// Every node of a tree on the way to the leaves overlapping a volume, and those leaves' colliders.
struct TouchLeaves final : btDbvt::ICollide {
    bool Descent(const btDbvtNode* node) override {
        Touch(node, sizeof(*node));
        return true;
    }
    void Process(const btDbvtNode* leaf) override {
        auto* proxy = static_cast<const btDbvtProxy*>(leaf->data);
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (auto* r = static_cast<const BodyRecord*>(obj->getUserPointer())) TouchRecord(*r);
    }
};

void CastGroundRays(PhysicsWorld::Impl& im);

// The end of a large load leaves in the caches what it made last, not what the first steps read:
// the world's own arrays and pools (made with the level's first collider), the bodies, the tree
// and the colliders around them, the pairs. The first frames would wait on memory for each of
// them. This reads them once, through the same structures: only reads, so no result changes.
void WarmCaches(PhysicsWorld::Impl& im) {
    im.pairCache->Touch();
    im.dynamics->Touch();
    TouchPool(im.config->getPersistentManifoldPool());
    TouchPool(im.config->getCollisionAlgorithmPool());
    Touch(im.dispatcher.get(), sizeof(Dispatcher));
    Touch(im.broadphase.get(), sizeof(btDbvtBroadphase));
    Touch(im.solver.get(), sizeof(Solver));
    im.solver->Touch(kReservedBodies, kWarmContacts);
    // Around each body, as far again as it is big: where its first steps find their pairs.
    TouchLeaves leaves;
    for (BodyRecord* r : im.moving) {
        TouchRecord(*r);
        auto* proxy = static_cast<btDbvtProxy*>(r->object->getBroadphaseHandle());
        if (!proxy) continue;
        btDbvtVolume around = proxy->leaf->volume;
        around.Expand(around.Extents());
        for (btDbvt& tree : im.broadphase->m_sets) tree.collideTV(tree.m_root, around, leaves);
    }
    btManifoldArray manifolds;
    btBroadphasePairArray& pairs = im.pairCache->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        btCollisionAlgorithm* algorithm = pairs[i].m_algorithm;
        if (!algorithm) continue;
        manifolds.resize(0);
        algorithm->getAllContactManifolds(manifolds);
        for (int k = 0; k < manifolds.size(); ++k) Touch(manifolds[k], sizeof(btPersistentManifold));
    }
    CastGroundRays(im);
}

}  // namespace

void PhysicsWorld::PrepareContacts() {
    Impl& im = *impl_;
    if (!im.dynamics) return;
    // What the first step's collision pass does first for a pair it has not met: the pair's
    // algorithm and its contact manifold, for the pairs it will process (a body awake on one side),
    // in the pair cache's order, which is the order that pass walks. The manifolds stay empty: the
    // step finds the contacts, so it computes what it would have computed.
    im.DropPrepared();
    btBroadphasePairArray& pairs = im.broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    btManifoldArray made;
    for (int i = 0; i < pairs.size(); ++i) {
        btBroadphasePair& pair = pairs[i];
        if (pair.m_algorithm) continue;
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!im.dispatcher->needsCollision(a, b)) continue;
        const btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
        const btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
        pair.m_algorithm = im.dispatcher->findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        if (!pair.m_algorithm) continue;
        im.prepared.emplace_back(pair.m_pProxy0, pair.m_pProxy1);
        // Some algorithms (a sphere's with a box) make their manifold only when the step first runs
        // them. Bullet's manifold list, which sets the solver's order, must come out in the pairs'
        // order: the pairs after such a one are left to the step.
        made.resize(0);
        pair.m_algorithm->getAllContactManifolds(made);
        if (made.size() == 0) break;
    }
    if (im.moving.empty()) return;
    // Room for the touching pairs and callbacks of the first steps, which meet every contact at once.
    im.touching.reserve(kReservedPairs);
    im.found.reserve(kReservedPairs);
    im.events.reserve(kReservedPairs);
    im.orderedEvents.reserve(kReservedPairs);
    im.eventContacts.reserve(kReservedPairs * 4);
    im.targets.reserve(16);
    im.forA.contacts.reserve(4);
    im.forB.contacts.reserve(4);
    if (!im.rehearsal) im.rehearsal = std::make_unique<RehearsalWorld>();
    im.rehearsal->Run(Time::fixedDeltaTime());
    WarmCaches(im);
}

void PhysicsWorld::CommitStatics() {
    Impl& im = *impl_;
    if (im.dynamics && !im.pendingStatics.empty()) InsertStatics(im);
}

void PhysicsWorld::SyncTransforms() {
    Impl& im = *impl_;
    if (!im.dynamics) return;
    // Only what moved: the transforms with colliders listed by their setters (or by a parent's).
    im.moved.clear();
    im.moved.swap(Transform::movedBodies());
    for (Transform* t : im.moved) {
        if (!t) continue;
        t->movedSlot_ = -1;
        t->hasChanged = false;
        const Vector3 scale = t->lossyScale();
        for (BodyRecord* r = t->bodies_; r; r = r->nextOnTransform) {
            if (scale.x != r->builtScale.x || scale.y != r->builtScale.y || scale.z != r->builtScale.z) {
                PhysicsAccess::Unbuild(im, *r);
                PhysicsAccess::Build(im, *r, gravity_);
            } else {
                Teleport(im, *r);
            }
        }
    }
    im.moved.clear();
    CommitStatics();
}

namespace {

// Hands out the step's callbacks, exits first, so that leaving one volume and entering the next
// read in that order.
void DispatchEvents(PhysicsWorld::Impl& im) {
    im.orderedEvents.clear();
    for (EventKind kind : {EventKind::TriggerExit, EventKind::TriggerEnter, EventKind::CollisionEnter})
        for (const Event& e : im.events)
            if (e.kind == kind) im.orderedEvents.push_back(e);
    for (const Event& e : im.orderedEvents) {
        if (e.kind != EventKind::CollisionEnter) {
            Deliver(e.a, e.b, e.kind, nullptr, im.targets);
            Deliver(e.b, e.a, e.kind, nullptr, im.targets);
            continue;
        }
        const ContactPoint* first = im.eventContacts.data() + e.firstContact;
        Collision& forA = im.forA;
        forA.collider = e.b;
        forA.rigidbody = e.b->attachedRigidbody();
        forA.relativeVelocity = e.relativeVelocity;
        forA.contacts.assign(first, first + e.contactCount);
        Deliver(e.a, e.b, e.kind, &forA, im.targets);
        Collision& forB = im.forB;
        forB.collider = e.a;
        forB.rigidbody = e.a->attachedRigidbody();
        forB.relativeVelocity = -e.relativeVelocity;
        forB.contacts.assign(first, first + e.contactCount);
        for (ContactPoint& cp : forB.contacts) {
            cp.normal = -cp.normal;
            std::swap(cp.thisCollider, cp.otherCollider);
        }
        Deliver(e.b, e.a, e.kind, &forB, im.targets);
    }
}

}  // namespace

void PhysicsWorld::FixedStep(float dt) {
    Impl& im = *impl_;
    if (!im.dynamics) return;
    SyncTransforms();
    for (BodyRecord* r : im.moving) {
        PhysicsAccess::ApplyMove(im, *r);
        r->preStepVelocity = r->body()->getLinearVelocity();
    }

    // One step of exactly dt: no sub-steps, no interpolation.
    im.dynamics->stepSimulation(dt, 0);
    im.prepared.clear();  // taken over by the step

    for (BodyRecord* r : im.moving) {
        if (r->kind == BodyKind::Dynamic ? r->body()->isActive() : r->movedKinematic) WriteBack(*r);
        r->movedKinematic = false;
    }

    // Touching pairs now, from the contact manifolds: only pairs the broadphase let through and
    // at least one awake body has, so static geometry adds nothing here.
    im.found.clear();
    const int manifolds = im.dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = im.dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        auto* r0 = static_cast<BodyRecord*>(m->getBody0()->getUserPointer());
        auto* r1 = static_cast<BodyRecord*>(m->getBody1()->getUserPointer());
        if (!r0 || !r1) continue;
        float closest = m->getContactPoint(0).getDistance();
        for (int j = 1; j < points; ++j) closest = std::min(closest, m->getContactPoint(j).getDistance());
        if (closest > kContactOffset) continue;
        const bool trigger = r0->trigger || r1->trigger;
        if (!trigger && r0->kind != BodyKind::Dynamic && r1->kind != BodyKind::Dynamic) continue;
        Pair p;
        p.aIsBody0 = r0->id < r1->id;
        const BodyRecord* ra = p.aIsBody0 ? r0 : r1;
        const BodyRecord* rb = p.aIsBody0 ? r1 : r0;
        p.a = ra->id;
        p.b = rb->id;
        p.ca = ra->collider;
        p.cb = rb->collider;
        p.trigger = trigger;
        p.manifold = m;
        im.found.push_back(p);
    }
    std::sort(im.found.begin(), im.found.end());
    auto same = [](const Pair& x, const Pair& y) { return x.SameKey(y); };
    im.found.erase(std::unique(im.found.begin(), im.found.end(), same), im.found.end());

    std::vector<Event>& events = im.events;
    std::vector<ContactPoint>& contacts = im.eventContacts;
    events.clear();
    contacts.clear();
    auto enter = [&events, &contacts](const Pair& p) {
        if (p.trigger) {
            events.push_back(Event{EventKind::TriggerEnter, p.ca, p.cb, 0, 0, {}});
            return;
        }
        Event e{EventKind::CollisionEnter, p.ca, p.cb, static_cast<uint32_t>(contacts.size()), 0, {}};
        const BodyRecord* ra = p.ca->record_;
        const BodyRecord* rb = p.cb->record_;
        const btVector3 va = ra->kind == BodyKind::Static ? btVector3(0, 0, 0) : ra->preStepVelocity;
        const btVector3 vb = rb->kind == BodyKind::Static ? btVector3(0, 0, 0) : rb->preStepVelocity;
        e.relativeVelocity = FromBt(vb - va);
        for (int j = 0; j < p.manifold->getNumContacts(); ++j) {
            const btManifoldPoint& pt = p.manifold->getContactPoint(j);
            ContactPoint cp;
            cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // Bullet's normal points from body 1 towards body 0.
            cp.normal = FromBt(p.aIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
            cp.thisCollider = p.ca;
            cp.otherCollider = p.cb;
            contacts.push_back(cp);
        }
        e.contactCount = static_cast<uint32_t>(contacts.size()) - e.firstContact;
        events.push_back(e);
    };
    size_t i = 0, j = 0;
    while (i < im.touching.size() || j < im.found.size()) {
        if (j == im.found.size() || (i < im.touching.size() && im.touching[i] < im.found[j])) {
            const Pair& gone = im.touching[i++];
            if (gone.trigger) events.push_back(Event{EventKind::TriggerExit, gone.ca, gone.cb, 0, 0, {}});
        } else if (i == im.touching.size() || im.found[j] < im.touching[i]) {
            enter(im.found[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    im.touching.swap(im.found);
    for (Pair& p : im.touching) p.manifold = nullptr;  // only valid until the next step

    DispatchEvents(im);
}

void PhysicsWorld::Reset() {
    Impl& im = *impl_;
    for (auto& r : im.records) {
        r->collider->record_ = nullptr;
        if (r->rb) r->rb->record_ = nullptr;
    }
    im.Teardown();
    gravity_ = Vector3(0.0f, -9.81f, 0.0f);
    queriesHitTriggers = false;
}

// ---- queries ----

namespace {

// A ray against the broadphase, with exact ray-box and ray-sphere tests for the candidates: the
// shapes are known, and this is both faster and more precise than Bullet's general convex cast.
// Triggers (unless asked), colliders outside the layer mask and colliders that contain the origin
// are not hit.
struct RayQuery final : btBroadphaseRayCallback {
    struct Hit {
        float distance;
        btVector3 normal;
        const BodyRecord* record;
    };

    RayQuery(const btVector3& origin, const btVector3& dir, float length, int layerMask, bool hitTriggers,
             std::vector<Hit>* all)
        : origin_(origin), dir_(dir), mask_(static_cast<uint32_t>(layerMask)), hitTriggers_(hitTriggers), all_(all) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = length;
        best.distance = length;
        best.record = nullptr;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* r = obj ? static_cast<const BodyRecord*>(obj->getUserPointer()) : nullptr;
        if (!r || (r->trigger && !hitTriggers_)) return true;
        const int layer = r->collider->gameObject()->layer();
        if (layer < 0 || layer >= 32 || !((mask_ >> layer) & 1u)) return true;
        Hit hit{0, {0, 0, 0}, r};
        if (!Intersect(*obj, hit) || hit.distance > m_lambda_max) return true;
        if (all_) {
            all_->push_back(hit);
        } else if (!best.record || hit.distance < best.distance) {
            best = hit;
        }
        return true;
    }

    Hit best;

private:
    bool Intersect(const btCollisionObject& obj, Hit& hit) const {
        const btTransform& pose = obj.getWorldTransform();
        const btCollisionShape* shape = obj.getCollisionShape();
        if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            const float radius = static_cast<const btSphereShape*>(shape)->getRadius();
            const btVector3 m = origin_ - pose.getOrigin();
            const float b = m.dot(dir_);
            const float c = m.dot(m) - radius * radius;
            if (c < 0 || b > 0) return false;  // starts inside, or points away
            const float disc = b * b - c;
            if (disc < 0) return false;
            hit.distance = -b - std::sqrt(disc);
            hit.normal = (m + dir_ * hit.distance).normalized();
            return true;
        }
        if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
        const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        const btVector3 o = pose.invXform(origin_);
        const btVector3 d = pose.getBasis().transpose() * dir_;
        if (std::fabs(o.x()) < half.x() && std::fabs(o.y()) < half.y() && std::fabs(o.z()) < half.z()) return false;
        float enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
        int axis = 0;
        float side = 1;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-12f) {
                if (std::fabs(o[i]) > half[i]) return false;
                continue;
            }
            float t0 = (-half[i] - o[i]) / d[i];
            float t1 = (half[i] - o[i]) / d[i];
            if (t0 > t1) std::swap(t0, t1);
            if (t0 > enter) {
                enter = t0;
                axis = i;
                side = d[i] > 0 ? -1.0f : 1.0f;
            }
            leave = std::min(leave, t1);
            if (enter > leave) return false;
        }
        if (enter < 0) return false;
        btVector3 n(0, 0, 0);
        n[axis] = side;
        hit.distance = enter;
        hit.normal = pose.getBasis() * n;
        return true;
    }

    btVector3 origin_, dir_;
    uint32_t mask_;
    bool hitTriggers_;
    std::vector<Hit>* all_;
};

// A ray along gravity from each body, through the ray query's own code, its results dropped: the
// ground test a game makes each step, its first one after a load no longer fetching that code and
// the tree beneath the body.
void CastGroundRays(PhysicsWorld::Impl& im) {
    btVector3 down = im.dynamics->getGravity();
    if (down.length2() == 0) return;
    down.normalize();
    std::vector<RayQuery::Hit> found;
    for (BodyRecord* r : im.moving) {
        const btTransform& pose = r->object->getWorldTransform();
        btVector3 lo, hi;
        r->object->getCollisionShape()->getAabb(pose, lo, hi);
        const float length = (hi - lo).length() * 2;
        RayQuery query(pose.getOrigin(), down, length, -1, true, &found);
        im.broadphase->rayTest(pose.getOrigin(), pose.getOrigin() + down * length, query);
        found.clear();
    }
}

RaycastHit ToHit(const RayQuery::Hit& h, const btVector3& origin, const btVector3& dir) {
    RaycastHit out;
    out.point = FromBt(origin + dir * h.distance);
    out.normal = FromBt(h.normal);
    out.distance = h.distance;
    out.collider = h.record->collider;
    return out;
}

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit, int layerMask) {
    Impl& im = *impl_;
    const Vector3 dir = direction.normalized();
    if (!im.dynamics || dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    CommitStatics();
    const float length = std::min(maxDistance, kMaxRayLength);
    const btVector3 o = ToBt(origin), d = ToBt(dir);
    RayQuery query(o, d, length, layerMask, queriesHitTriggers, nullptr);
    im.broadphase->rayTest(o, o + d * length, query);
    if (!query.best.record) return false;
    if (hit) *hit = ToHit(query.best, o, d);
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    Impl& im = *impl_;
    std::vector<RaycastHit> hits;
    const Vector3 dir = direction.normalized();
    if (!im.dynamics || dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return hits;
    CommitStatics();
    const float length = std::min(maxDistance, kMaxRayLength);
    const btVector3 o = ToBt(origin), d = ToBt(dir);
    std::vector<RayQuery::Hit> found;
    RayQuery query(o, d, length, layerMask, queriesHitTriggers, &found);
    im.broadphase->rayTest(o, o + d * length, query);
    std::sort(found.begin(), found.end(),
              [](const RayQuery::Hit& a, const RayQuery::Hit& b) { return a.distance < b.distance; });
    for (const RayQuery::Hit& h : found) hits.push_back(ToHit(h, o, d));
    return hits;
}

}  // namespace engine::detail
