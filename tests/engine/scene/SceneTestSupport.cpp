/*
 * Ties the keys of scene documents to the members of Probe and Marker and enters both types in a
 * ComponentRegistry. The fixture passes RegisterTestComponents to the registry in SetUp, after
 * which loading and saving can find the types by name. Unlisted has no entry, which the test of
 * refused saves relies on.
 */
#include "SceneTestSupport.h"

namespace scene_test {

const engine::EnumNames<Mode> kModeNames{{"Idle", Mode::Idle}, {"Walk", Mode::Walk}, {"Run", Mode::Run}};

CADENZO_COMPONENT(Probe, "Probe") {
    field("flag", &Probe::flag);
    field("count", &Probe::count);
    field("big", &Probe::big);
    field("small", &Probe::small);
    field("speed", &Probe::speed);
    field("precise", &Probe::precise);
    field("label", &Probe::label);
    field("size", &Probe::size);
    field("offset", &Probe::offset);
    field("turn", &Probe::turn);
    field("tint", &Probe::tint);
    field("mode", &Probe::mode, kModeNames);
    // No name table, unlike mode, so its value is read as a number.
    field("raw", &Probe::raw);
    field("ints", &Probe::ints);
    field("words", &Probe::words);
    field("points", &Probe::points);
    field("switches", &Probe::switches);
    field("modes", &Probe::modes, kModeNames);
    field("other", &Probe::other);
    field("anchor", &Probe::anchor);
    field("peer", &Probe::peer);
    field("behaviour", &Probe::behaviour);
    field("route", &Probe::route);
    field("prefab", &Probe::prefab);
    field("text", &Probe::text);
    // Goes through getter and setter, so volumeSets counts each write.
    field("volume", &Probe::volume, &Probe::set_volume);
}

CADENZO_COMPONENT(Marker, "Marker") { field("id", &Marker::id); }

void RegisterTestComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, Probe);
    CADENZO_REGISTER_COMPONENT(registry, Marker);
}

}  // namespace scene_test
