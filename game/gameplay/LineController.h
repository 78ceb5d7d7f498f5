#pragma once
// The player's line (the object named "Line" in every level scene). Once a run starts it advances
// on its own along its heading at a constant speed and leaves a trail of stretched tail segments;
// a tap or Space switches it between two fixed headings; with nothing beneath it, physics lets it
// fall. It keeps the music within 0.1 s of its run clock, picks up diamonds, crowns and checkpoints,
// dies on a "Wall" contact and wins on the "Destination" contact, and one second after either
// decides between the revive offer and the level-complete panel. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Signal.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Texture2D.h"

namespace game {

class LineController : public engine::MonoBehaviour {
public:
    /// The line's state; the per-frame step acts on it.
    enum LineStatus : int32_t {
        Idle = 0,    ///< nothing happens (before the start, after death or win)
        Ready = 1,   ///< as Move; nothing enters it
        Move = 2,    ///< running on the ground: input is read, the trail grows
        Fly = 3,     ///< in the air: the line advances, no trail, no input
        Ending = 4,  ///< final stretch: advances without input or fall detection
        Stop = 5,    ///< nothing happens; nothing enters it (the camera tests for it)
        Auto = 6,    ///< as Move; nothing enters it
    };

    /// What the level gives the line (templates, headings, speed) and what it collects.
    struct MainObjects {
        /// Tail segment template for every skin but 0.
        engine::Ref<engine::GameObject> Tail;
        /// Tail segment template for skin 0 (the plain look).
        engine::Ref<engine::GameObject> Tail2;
        /// Textures put on Tail's material for skins 3, 8, 9 and 11 (elements 0 to 3).
        std::vector<engine::Ref<engine::Texture2D>> TailTexture;
        /// Colour of the plain look (the level's cube colour, or set by tail-colour props).
        engine::Color TailColor{1, 1, 1, 1};
        /// Landing effect template; its first child holds a particle system.
        engine::Ref<engine::GameObject> LandEffect;
        /// Current heading, Euler degrees.
        engine::Vector3 Forward{0, 0, 0};
        engine::Vector3 TurnForward1{0, 90, 0};
        engine::Vector3 TurnForward2{0, 0, 0};
        /// The line advances 5 x Speed units per second.
        float Speed = 2.0f;
        /// The skin copy currently attached to the line, or null.
        engine::Ref<engine::GameObject> CurSkin;
        /// Every diamond picked up during this scene's runs.
        std::vector<engine::Ref<engine::GameObject>> Diamonds;
        /// The level's music.
        engine::Ref<engine::AudioClip> audioClip;

        // Editor data that nothing reads (the fall is the rigid body's own gravity).
        std::vector<engine::Ref<engine::GameObject>> DieCubes;
        engine::Ref<engine::GameObject> BaseLine;
        engine::Ref<engine::AudioClip> DieSound_Normal;
        engine::Ref<engine::GameObject> MainCamera;
        engine::Vector3 Gravity{0, -9.8f, 0};
        int32_t Percentage = 0;
        bool EnableTurn = true;
        bool EnableInvincible = false;
    };

    /// Events a level may listen to; only OnChangeDirection is raised (after every heading change).
    struct GameEvents {
        engine::Signal<> OnGameStart;
        engine::Signal<> OnGameOver;
        engine::Signal<> OnGameWin;
        engine::Signal<> OnChangeDirection;
        engine::Signal<> OnTouchGround;
        engine::Signal<> OnLeaveGround;
        engine::Signal<> OnPickGem;
    };

    /// Revive data nothing else uses.
    struct ReviveInfo {
        bool IsRevive = false;
        int32_t ReviveDir = 2;
        engine::Vector3 RevivePos{0, 1, 0};
        float ReviveMusicTime = 0.0f;
        void reset() { *this = ReviveInfo{}; }
    };

    MainObjects mainObjects;
    GameEvents gameEvents;
    LineStatus lineStatus = Idle;
    /// Parent of every tail segment: the object "rootTail".
    engine::Ref<engine::Transform> LineTails;
    /// The line's own body; kinematic in the scene until the run starts.
    engine::Ref<engine::Rigidbody> rigidbody;
    ReviveInfo reviveInfo;
    /// The run clock, seconds.
    float timeCount = 0.0f;
    /// Music time of the last checkpoint passed, seconds (0 if none).
    float respawnTime = 0.0f;
    /// Heading to revive with: 1 = TurnForward1, 0 = TurnForward2.
    int32_t respawnDis = 0;
    /// World position of the last checkpoint passed.
    engine::Vector3 respawnPos{0, 0, 0};
    /// Checkpoints passed in this run.
    int32_t respawnCount = 0;
    /// A turn has been made for the press that is still held.
    bool keydown = false;
    /// The press still held began on a UI widget: it is the widget's, never a turn.
    bool pressOnUI = false;
    /// The tail segment growing now, or null.
    engine::Ref<engine::GameObject> LineBody;
    /// The tutorial hints (objects tagged "Guide").
    std::vector<engine::Ref<engine::GameObject>> guideObjects;
    /// The animated train of the level "Love Story", once looked up.
    engine::Ref<engine::GameObject> train1;

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    /// Subscribes RefreshSkin to DataEvent::RefreshSkin, owned by the line.
    void BindLinstener();
    /// Dresses the line in the skin the player uses.
    void RefreshSkin();
    /// A copy of skin `skin`'s template under `parent`, the template's own pose kept as its local
    /// pose; null when the template cannot be loaded (`*error` says which). The line and the skins
    /// panel's preview line both wear skins this way.
    static engine::GameObject* InstantiateSkin(engine::Transform* parent, int skin, std::string* error);
    /// Shows the tutorial hints while GameManager::OpenGuide is set, hides them otherwise.
    void OpenGuide();
    /// Starts or resumes a run.
    void LineMove();
    /// Clears the clock and the checkpoints.
    void LineReset();
    /// Prepares the line at its last checkpoint (the clock and music at its time).
    void LineRespawn();
    /// A ray of 0.5 x local Y scale + 0.15 straight down hits a collider.
    bool IsGrounded() const;
    /// Switches between the two headings.
    void ChangeDirection();
    /// Heads (0, angle, 0).
    void ChangeDirectionByAngle(float angle);
    /// Starts a new tail segment (unless the skin leaves no trail).
    void CreateLineTail();
    /// Deactivates every tail segment.
    void ClearLineTails();
    /// The end step after a win.
    void showSucced();
    /// The end step after a death: revive offer or level-complete panel.
    void endShowPanel();
    void stopTrainAnimtion();
    /// Waits 2 s, then deactivates `node`.
    engine::Routine hideNode(engine::Ref<engine::GameObject> node);

    /// Skins that leave no trail.
    static bool SkinLeavesNoTrail(int skin);

    // Access to mainObjects' fields by name, for level files.
    template <auto Member> auto mainField() const { return mainObjects.*Member; }
    template <auto Member>
    void set_mainField(std::remove_cvref_t<decltype(std::declval<MainObjects&>().*Member)> value) {
        mainObjects.*Member = std::move(value);
    }

private:
    void turnTo(engine::Vector3 heading);
    void growSegment(float dt);
    void syncMusic();
    void die();
    void win();
    /// Shows the level-complete panel, the very first end of a run included.
    void showSuccedPanel();
    /// The current level's LevelID, -1 when unknown.
    int32_t currentLevelId() const;
    /// The current level's song name, empty when unknown.
    std::string currentSongName() const;
    void pickUp(engine::GameObject* item);
    void bankCrownParent(engine::GameObject* crown);
};

}  // namespace game
