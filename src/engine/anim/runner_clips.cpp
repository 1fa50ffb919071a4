/*
 * Builds what a seven-part runner figure needs for animation: the part table, the nodes, the clips
 * and the state machine that plays them. BuildRunnerRig places nodes from the part table, and the
 * clip builder adds its hip offsets to the same rest positions, so changing an entry there moves
 * both. Clips are written in code through a chained builder, gathered by name, and looked up by
 * name when the controller is made, so a clip, its state and its trigger are tied together by
 * equal strings. States are added before the transitions that name them, since an unknown target
 * throws.
 */
#include "engine/anim/runner_clips.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace engine {
namespace {

using glm::vec3;
using Keys = std::initializer_list<std::pair<float, vec3>>;
namespace rig = runner_rig;

constexpr float kFade = 0.1f;  // seconds of blend between runner states

// Reads the rest position from the rig table, not from a live node, so clips can be built before
// any rig exists. An unknown path throws, so a misspelt part given to Move fails while the clips
// are being built.
vec3 RestOf(std::string_view path) {
    for (const RunnerRigPart& p : RunnerRig())
        if (p.path == path) return p.restPosition;
    throw std::logic_error("runner rig has no part '" + std::string(path) + "'");
}

// Builds one clip; key times are fractions of the clip's length, rotations Euler degrees,
// moves offsets from the part's rest position.
class Motion {
public:
    // The length is fixed here because the other methods multiply their key fractions by it at
    // once: a fraction of 0.4 in a 0.5 s clip is stored as 0.2 s.
    Motion(std::string_view name, float length, bool loop = false)
        : clip_(std::make_shared<AnimationClip>(std::string(name), length, loop)) {}

    // Gives the clip a whole rotation curve for one part. RunCycle and FlyPose set curves too, so
    // a chain that adjusts one of their parts calls Rot after them, making its own curve the last
    // one given.
    Motion& Rot(std::string_view path, Keys keys) {
        Vec3Curve c;
        for (auto& [t, v] : keys) c.Key(t * clip_->length(), v);
        clip_->SetRotationCurve(path, std::move(c));
        return *this;
    }
    Motion& Move(std::string_view path, Keys keys) {
        Vec3Curve c;
        // The stored keys are local positions, not offsets, because the pose is written straight
        // to the node. With the hips resting at y 1.0, an offset of -0.2 is stored as 0.8.
        const vec3 rest = RestOf(path);
        for (auto& [t, v] : keys) c.Key(t * clip_->length(), rest + v);
        clip_->SetPositionCurve(path, std::move(c));
        return *this;
    }
    // Legs and arms swinging in opposition, `cycles` strides over the clip, torso tipped forward.
    Motion& RunCycle(int cycles = 1) {
        Vec3Curve ll, rl, la, ra, hips;
        const float len = clip_->length();
        // The number of keys is odd, so the last key repeats the first pose: a looping clip closes
        // without a jump, and a one-shot ends on the frame Run starts with. With one cycle in 0.6
        // s, the left leg is at 35, -35 and 35 degrees at 0, 0.3 and 0.6 s.
        for (int i = 0; i <= 2 * cycles; ++i) {
            const float t = len * static_cast<float>(i) / (2.0f * cycles);
            const float s = i % 2 == 0 ? 1.0f : -1.0f;
            ll.Key(t, vec3(35 * s, 0, 0));
            rl.Key(t, vec3(-35 * s, 0, 0));
            la.Key(t, vec3(-30 * s, 0, -6));
            ra.Key(t, vec3(30 * s, 0, 6));
        }
        // The hips bob at twice the rate of the legs: odd keys fall midway between two leg keys
        // and lift the body by 0.06. In a 0.6 s cycle the hips are at y 1.06 at 0.15 and 0.45 s,
        // and at 1.0 at 0, 0.3 and 0.6 s.
        for (int i = 0; i <= 4 * cycles; ++i)
            hips.Key(len * static_cast<float>(i) / (4.0f * cycles), RestOf(rig::kHips) + vec3(0, i % 2 ? 0.06f : 0.0f, 0));
        clip_->SetRotationCurve(rig::kLeftLeg, std::move(ll));
        clip_->SetRotationCurve(rig::kRightLeg, std::move(rl));
        clip_->SetRotationCurve(rig::kLeftArm, std::move(la));
        clip_->SetRotationCurve(rig::kRightArm, std::move(ra));
        clip_->SetPositionCurve(rig::kHips, std::move(hips));
        // Two equal keys hold the tilt for the whole clip. The head and the rotation of the hips
        // get no curve from RunCycle, so callers can add those without touching the stride.
        return Rot(rig::kSpine, {{0, {12, 0, 0}}, {1, {12, 0, 0}}});
    }
    // Body level and raised, arms stretched ahead, head up: the flying pose, gently bobbing.
    Motion& FlyPose() {
        // The offsets put the hips at y 1.6, 1.68 and 1.6. Each part here ends on the value it
        // starts with, so the pose can loop and can join other flying clips at either end. The
        // spine gets no curve, so the binding writes it at rest, without the 12-degree tilt of the
        // run.
        Move(rig::kHips, {{0, {0, 0.6f, 0}}, {0.5f, {0, 0.68f, 0}}, {1, {0, 0.6f, 0}}});
        Rot(rig::kHips, {{0, {70, 0, 0}}, {1, {70, 0, 0}}});
        Rot(rig::kHead, {{0, {-50, 0, 0}}, {1, {-50, 0, 0}}});
        Rot(rig::kLeftArm, {{0, {-170, 0, 0}}, {1, {-170, 0, 0}}});
        Rot(rig::kRightArm, {{0, {-170, 0, 0}}, {1, {-170, 0, 0}}});
        Rot(rig::kLeftLeg, {{0, {-10, 0, 0}}, {0.5f, {-18, 0, 0}}, {1, {-10, 0, 0}}});
        return Rot(rig::kRightLeg, {{0, {-10, 0, 0}}, {0.5f, {-18, 0, 0}}, {1, {-10, 0, 0}}});
    }
    // Moves the clip out, leaving the builder without one, so this must be the last call of a
    // chain.
    AnimationClipPtr Done() { return std::move(clip_); }

private:
    AnimationClipPtr clip_;
};

// A turn: the stride with the whole body leaning and twisting into the turn (side +1 left, -1 right).
AnimationClipPtr Turn(std::string_view name, float side) {
    // The peak comes at 0.4 of 0.5 s, that is 0.2 s, where side +1 gives the hips a yaw of -15 and
    // a roll of 18 degrees, and side -1 the opposite. The hips end at 0 and the spine at 12,
    // matching the run that follows. The spine curve must stay after RunCycle, which sets one too.
    return Motion(name, 0.5f)
        .RunCycle()
        .Rot(rig::kHips, {{0, {0, 0, 0}}, {0.4f, {0, -15 * side, 18 * side}}, {1, {0, 0, 0}}})
        .Rot(rig::kSpine, {{0, {12, 0, 0}}, {0.4f, {12, 0, 8 * side}}, {1, {12, 0, 0}}})
        .Done();
}

AnimationClipPtr FlyTurn(std::string_view name, float side) {
    // The hips are given a second rotation curve after FlyPose. It keeps the 70-degree pitch in
    // each key and only adds yaw and roll, so the body stays level while it banks; side +1 peaks
    // at yaw -10 and roll 30 after 0.24 s.
    return Motion(name, 0.6f)
        .FlyPose()
        .Rot(rig::kHips, {{0, {70, 0, 0}}, {0.4f, {70, -10 * side, 30 * side}}, {1, {70, 0, 0}}})
        .Done();
}

// Landing after a road jump: knees give, torso dips, then back into the stride's first frame.
AnimationClipPtr Landing(std::string_view name, vec3 leftArm, vec3 rightArm) {
    // At 0.15 s the hips are lowest, at y 0.8, and the arms are at half their opening angles, so a
    // left arm of (-60, 0, -20) passes through (-30, 0, -10). The last keys equal the first keys
    // of RunCycle for legs, arms and spine, which lets the fade into Run start from the same pose.
    return Motion(name, 0.5f)
        .Move(rig::kHips, {{0, {0, 0.2f, 0}}, {0.3f, {0, -0.2f, 0}}, {1, {0, 0, 0}}})
        .Rot(rig::kSpine, {{0, {10, 0, 0}}, {0.3f, {35, 0, 0}}, {1, {12, 0, 0}}})
        .Rot(rig::kLeftLeg, {{0, {40, 0, 0}}, {0.3f, {50, 0, 0}}, {1, {35, 0, 0}}})
        .Rot(rig::kRightLeg, {{0, {20, 0, 0}}, {0.3f, {40, 0, 0}}, {1, {-35, 0, 0}}})
        .Rot(rig::kLeftArm, {{0, leftArm}, {0.3f, leftArm * 0.5f}, {1, {-30, 0, -6}}})
        .Rot(rig::kRightArm, {{0, rightArm}, {0.3f, rightArm * 0.5f}, {1, {30, 0, 6}}})
        .Done();
}

// Makes a fresh set of clips on each call. The order in the list has no effect on lookup, but the
// names do: each one in RunnerClipNames must appear here exactly, or building the controller from
// this set throws.
std::vector<AnimationClipPtr> AllClips() {
    using namespace rig;
    std::vector<AnimationClipPtr> c;
    // Standing and starting.
    c.push_back(Motion("Idle", 2.0f, true)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.5f, {0, -0.02f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kSpine, {{0, {2, 0, 0}}, {0.5f, {5, 0, 0}}, {1, {2, 0, 0}}})
                    .Rot(kHead, {{0, {0, 0, 0}}, {0.5f, {-4, 6, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, -6}}, {0.5f, {0, 0, -12}}, {1, {0, 0, -6}}})
                    .Rot(kRightArm, {{0, {0, 0, 6}}, {0.5f, {0, 0, 12}}, {1, {0, 0, 6}}})
                    .Done());
    // The clip lasts 1 s, so the fractions are also seconds. Only the right arm has a curve; the
    // other parts play at rest while it swings up to 150 degrees, dips to 120 and rises again.
    c.push_back(Motion("Test", 1.0f)
                    .Rot(kRightArm, {{0, {0, 0, 0}}, {0.3f, {0, 0, 150}}, {0.45f, {0, 0, 120}}, {0.6f, {0, 0, 150}},
                                     {0.75f, {0, 0, 120}}, {1, {0, 0, 0}}})
                    .Done());
    // Rises from a crouch into the first frame of the stride: the last keys are legs at 35 and
    // -35, arms at -30 and 30 and spine at 12, the same as RunCycle at time 0. If those RunCycle
    // values change, these should change with them.
    c.push_back(Motion("Start", 0.6f)
                    .Move(kHips, {{0, {0, -0.15f, 0}}, {0.4f, {0, -0.1f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kSpine, {{0, {35, 0, 0}}, {0.5f, {25, 0, 0}}, {1, {12, 0, 0}}})
                    .Rot(kLeftLeg, {{0, {40, 0, 0}}, {0.5f, {20, 0, 0}}, {1, {35, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-10, 0, 0}}, {0.5f, {-30, 0, 0}}, {1, {-35, 0, 0}}})
                    .Rot(kLeftArm, {{0, {30, 0, -6}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {-40, 0, 6}}, {1, {30, 0, 6}}})
                    .Done());
    // One cycle in 0.6 s sets the running pace; Run_State_01 keeps the same pace by fitting two
    // cycles into 1.2 s.
    c.push_back(Motion("Run", 0.6f, true).RunCycle().Done());
    c.push_back(Turn("TurnLeft", 1));
    c.push_back(Turn("TurnRight", -1));
    // Dancing.
    c.push_back(Motion("Dancing", 1.6f, true)
                    .Rot(kHips, {{0, {0, -25, 0}}, {0.5f, {0, 25, 0}}, {1, {0, -25, 0}}})
                    .Move(kHips, {{0, {-0.1f, 0, 0}}, {0.25f, {0, -0.08f, 0}}, {0.5f, {0.1f, 0, 0}},
                                  {0.75f, {0, -0.08f, 0}}, {1, {-0.1f, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, -150}}, {0.5f, {0, 0, -40}}, {1, {0, 0, -150}}})
                    .Rot(kRightArm, {{0, {0, 0, 40}}, {0.5f, {0, 0, 150}}, {1, {0, 0, 40}}})
                    .Rot(kLeftLeg, {{0, {20, 0, 0}}, {0.5f, {-5, 0, 0}}, {1, {20, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-5, 0, 0}}, {0.5f, {20, 0, 0}}, {1, {-5, 0, 0}}})
                    .Rot(kHead, {{0, {0, 0, 10}}, {0.5f, {0, 0, -10}}, {1, {0, 0, 10}}})
                    .Done());
    // Sways the hips 0.15 to each side. In this looping clip each part's first and last keys are
    // equal, so the wrap shows no jump.
    c.push_back(Motion("Dance_State", 1.2f, true)
                    .Move(kHips, {{0, {-0.15f, 0, 0}}, {0.5f, {0.15f, 0, 0}}, {1, {-0.15f, 0, 0}}})
                    .Rot(kSpine, {{0, {0, -15, 0}}, {0.5f, {0, 15, 0}}, {1, {0, -15, 0}}})
                    .Rot(kLeftLeg, {{0, {0, 0, -15}}, {0.5f, {0, 0, 5}}, {1, {0, 0, -15}}})
                    .Rot(kRightLeg, {{0, {0, 0, -5}}, {0.5f, {0, 0, 15}}, {1, {0, 0, -5}}})
                    .Rot(kLeftArm, {{0, {0, 0, -70}}, {0.5f, {0, 0, -20}}, {1, {0, 0, -70}}})
                    .Rot(kRightArm, {{0, {0, 0, 20}}, {0.5f, {0, 0, 70}}, {1, {0, 0, 20}}})
                    .Done());
    // The hips dip at 0.16 s, peak at y 1.5 at 0.4 s and are back down at 0.64 s. Their last two
    // keys are equal, so they stay down while arms and legs finish returning by 0.8 s.
    c.push_back(Motion("DanceJump", 0.8f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.2f, {0, -0.12f, 0}}, {0.5f, {0, 0.5f, 0}}, {0.8f, {0, 0, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftLeg, {{0, {0, 0, 0}}, {0.5f, {60, 0, 0}}, {1, {0, 0, 0}}})
                    .Rot(kRightLeg, {{0, {0, 0, 0}}, {0.5f, {60, 0, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, 0}}, {0.5f, {0, 0, -160}}, {1, {0, 0, 0}}})
                    .Rot(kRightArm, {{0, {0, 0, 0}}, {0.5f, {0, 0, 160}}, {1, {0, 0, 0}}})
                    .Done());
    // Flying.
    c.push_back(Motion("RunToFly", 1.0f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.3f, {0, 0.2f, 0}}, {1, {0, 0.6f, 0}}})
                    .Rot(kHips, {{0, {10, 0, 0}}, {1, {70, 0, 0}}})
                    .Rot(kHead, {{0, {0, 0, 0}}, {1, {-50, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, -6}}, {1, {-170, 0, 0}}})
                    .Rot(kRightArm, {{0, {0, 0, 6}}, {1, {-170, 0, 0}}})
                    .Rot(kLeftLeg, {{0, {30, 0, 0}}, {1, {-10, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-30, 0, 0}}, {1, {-10, 0, 0}}})
                    .Done());
    // The new hips curve repeats the 70-degree pitch because it stands in for the one from
    // FlyPose, not on top of it. The height bob still comes from FlyPose, so the roll reaches 4
    // degrees as the body is highest, at 0.6 s.
    c.push_back(Motion("Fly", 1.2f, true).FlyPose().Rot(kHips, {{0, {70, 0, -4}}, {0.5f, {70, 0, 4}}, {1, {70, 0, -4}}}).Done());
    // Joins two poses: the first keys match the start of FlyPose and the last ones the first frame
    // of RunCycle. The spine has no curve, so its 12-degree tilt comes in only with the fade to
    // Run.
    c.push_back(Motion("FlyToRun", 1.0f)
                    .Move(kHips, {{0, {0, 0.6f, 0}}, {0.7f, {0, 0.2f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kHips, {{0, {70, 0, 0}}, {1, {0, 0, 0}}})
                    .Rot(kHead, {{0, {-50, 0, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-170, 0, 0}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {-170, 0, 0}}, {1, {30, 0, 6}}})
                    .Rot(kLeftLeg, {{0, {-10, 0, 0}}, {1, {35, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-10, 0, 0}}, {1, {-35, 0, 0}}})
                    .Done());
    c.push_back(FlyTurn("FlyTurnLeft", 1));
    c.push_back(FlyTurn("FlyTurnRight", -1));
    // The legs kick in turn, with the angles -60 and 20 swapped between 0.18 and 0.36 s. Hips,
    // head and arms keep the curves from FlyPose.
    c.push_back(Motion("Fly_f", 0.6f)
                    .FlyPose()
                    .Rot(kLeftLeg, {{0, {-10, 0, 0}}, {0.3f, {-60, 0, 0}}, {0.6f, {20, 0, 0}}, {1, {-10, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-10, 0, 0}}, {0.3f, {20, 0, 0}}, {0.6f, {-60, 0, 0}}, {1, {-10, 0, 0}}})
                    .Done());
    // Both arms sweep from straight ahead to the side and back, mirrored in z, with the widest
    // point at 0.24 s.
    c.push_back(Motion("Fly_p", 0.6f)
                    .FlyPose()
                    .Rot(kLeftArm, {{0, {-170, 0, 0}}, {0.4f, {-90, 0, -80}}, {1, {-170, 0, 0}}})
                    .Rot(kRightArm, {{0, {-170, 0, 0}}, {0.4f, {-90, 0, 80}}, {1, {-170, 0, 0}}})
                    .Done());
    // The state's speed follows the "speed" parameter, so the times stretch with it. At speed 1
    // the arms reach their held pose at 0.25 s and leave it at about 1.417 s; at speed 0.5 the
    // whole clip takes 3.334 s.
    c.push_back(Motion("Fly_tr", 1.667f)
                    .FlyPose()
                    .Rot(kHips, {{0, {70, 0, 0}}, {0.25f, {70, 0, -20}}, {0.75f, {70, 0, 20}}, {1, {70, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-170, 0, 0}}, {0.15f, {-90, 0, -70}}, {0.85f, {-90, 0, -70}}, {1, {-170, 0, 0}}})
                    .Rot(kRightArm, {{0, {-170, 0, 0}}, {0.15f, {-90, 0, 70}}, {0.85f, {-90, 0, 70}}, {1, {-170, 0, 0}}})
                    .Done());
    // The curve holds Euler degrees, so going from 0 to 360 makes a full roll. The end is the same
    // orientation as the start, so the fade into Fly has no roll to undo.
    c.push_back(Motion("Fly_sf", 0.8f)
                    .FlyPose()
                    .Rot(kHips, {{0, {70, 0, 0}}, {0.5f, {70, 0, 180}}, {1, {70, 0, 360}}})
                    .Done());
    // Variations while running.
    c.push_back(Motion("Run_State_00", 1.2f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.3f, {0, -0.15f, 0}}, {0.7f, {0, -0.15f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kHips, {{0, {0, 0, 0}}, {0.3f, {0, -20, 0}}, {0.7f, {0, 20, 0}}, {1, {0, 0, 0}}})
                    .Rot(kSpine, {{0, {12, 0, 0}}, {0.3f, {30, 0, 0}}, {0.7f, {30, 0, 0}}, {1, {12, 0, 0}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {0.3f, {20, 0, -15}}, {0.7f, {20, 0, -15}}, {1, {35, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {0.3f, {-20, 0, 10}}, {0.7f, {-20, 0, 10}}, {1, {-35, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.3f, {0, 0, -70}}, {0.7f, {0, 0, -70}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.3f, {0, 0, 70}}, {0.7f, {0, 0, 70}}, {1, {30, 0, 6}}})
                    .Done());
    // Two cycles in 1.2 s keep the 0.6 s stride of Run while the upper body looks around. The head
    // and spine turn the same way, 45 and 15 degrees at 0.3 s, then the other way at 0.9 s. The
    // spine keeps its 12-degree tilt in each key.
    c.push_back(Motion("Run_State_01", 1.2f)
                    .RunCycle(2)
                    .Rot(kHead, {{0, {0, 0, 0}}, {0.25f, {0, 45, 0}}, {0.5f, {0, 0, 0}}, {0.75f, {0, -45, 0}}, {1, {0, 0, 0}}})
                    .Rot(kSpine, {{0, {12, 0, 0}}, {0.25f, {12, 15, 0}}, {0.5f, {12, 0, 0}}, {0.75f, {12, -15, 0}}, {1, {12, 0, 0}}})
                    .Done());
    // Tile hits.
    c.push_back(Motion("Run_p_00", 0.5f)
                    .RunCycle()
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.4f, {0, 0, 170}}, {1, {30, 0, 6}}})
                    .Rot(kHead, {{0, {0, 0, 0}}, {0.4f, {-15, 0, 0}}, {1, {0, 0, 0}}})
                    .Done());
    // The left-armed mirror of Run_p_00: the arm goes up to -170 in z where the other clip uses
    // 170. It starts and ends on the arm's RunCycle value, so it leaves and rejoins the stride
    // smoothly.
    c.push_back(Motion("Run_p_01", 0.5f)
                    .RunCycle()
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.4f, {0, 0, -170}}, {1, {-30, 0, -6}}})
                    .Rot(kHead, {{0, {0, 0, 0}}, {0.4f, {-15, 0, 0}}, {1, {0, 0, 0}}})
                    .Done());
    // Both arms swing forward together and meet at 0.24 s, with the spine upright at that moment.
    // The legs and the hip bob stay those of RunCycle.
    c.push_back(Motion("Run_f_00", 0.6f)
                    .RunCycle()
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.4f, {-90, 0, 20}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.4f, {-90, 0, -20}}, {1, {30, 0, 6}}})
                    .Rot(kSpine, {{0, {12, 0, 0}}, {0.4f, {0, 0, 0}}, {1, {12, 0, 0}}})
                    .Done());
    // The twist is in the spine only, so the legs keep striding ahead while the upper body turns
    // 60 degrees and the arms spread.
    c.push_back(Motion("Run_f_01", 0.6f)
                    .RunCycle()
                    .Rot(kSpine, {{0, {12, 0, 0}}, {0.4f, {12, 60, 0}}, {1, {12, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.4f, {0, 0, -80}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.4f, {0, 0, 80}}, {1, {30, 0, 6}}})
                    .Done());
    // A full turn about the vertical axis, made on the hips' rotation curve. Their position curve
    // is separate and still carries the bob from RunCycle.
    c.push_back(Motion("Run_sf_00", 0.8f)
                    .RunCycle()
                    .Rot(kHips, {{0, {0, 0, 0}}, {0.5f, {0, 180, 0}}, {1, {0, 360, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.5f, {0, 0, -80}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.5f, {0, 0, 80}}, {1, {30, 0, 6}}})
                    .Done());
    // A leap without RunCycle: the legs swap sides in the air, from 35 and -35 to -70 and 70 at
    // 0.36 s, when the hips are 0.45 up. Legs, arms and hips return to the stride's opening pose.
    c.push_back(Motion("Run_sf_01", 0.8f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.45f, {0, 0.45f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {0.45f, {-70, 0, 0}}, {1, {35, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {0.45f, {70, 0, 0}}, {1, {-35, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.45f, {0, 0, -150}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.45f, {0, 0, 150}}, {1, {30, 0, 6}}})
                    .Done());
    // Both arms make a full circle at the same rate although their keys differ: each key lies on x
    // = -360 times its fraction, for instance -90 at 0.25 and -180 at 0.5.
    c.push_back(Motion("Run_sf_02", 0.8f)
                    .RunCycle()
                    .Rot(kLeftArm, {{0, {0, 0, -6}}, {0.5f, {-180, 0, -6}}, {1, {-360, 0, -6}}})
                    .Rot(kRightArm, {{0, {0, 0, 6}}, {0.25f, {-90, 0, 6}}, {0.75f, {-270, 0, 6}}, {1, {-360, 0, 6}}})
                    .Done());
    // Two keys are enough for the full turn about x because the angles are interpolated as Euler
    // degrees; as orientations, 0 and -360 are equal. The legs tuck to 80 degrees at 0.45 s, when
    // the hips are highest.
    c.push_back(Motion("Run_sf_03", 0.9f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.5f, {0, 0.6f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kHips, {{0, {0, 0, 0}}, {1, {-360, 0, 0}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {0.5f, {80, 0, 0}}, {1, {35, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {0.5f, {80, 0, 0}}, {1, {-35, 0, 0}}})
                    .Done());
    // A full roll about z during a lower jump. The arms are held up from 0.225 to 0.675 s,
    // covering the middle of the roll, and come back to their stride angles at the end.
    c.push_back(Motion("Run_sf_04", 0.9f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.5f, {0, 0.4f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kHips, {{0, {0, 0, 0}}, {1, {0, 0, 360}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.25f, {0, 0, -150}}, {0.75f, {0, 0, -150}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.25f, {0, 0, 150}}, {0.75f, {0, 0, 150}}, {1, {30, 0, 6}}})
                    .Done());
    // The arms pump twice, reaching 160 degrees at 0.2 and 0.6 s, and the head tips back at the
    // same moments. The stride below runs through one 0.8 s cycle.
    c.push_back(Motion("Run_sf_05", 0.8f)
                    .RunCycle()
                    .Rot(kLeftArm, {{0, {0, 0, -6}}, {0.25f, {0, 0, -160}}, {0.5f, {0, 0, -120}}, {0.75f, {0, 0, -160}}, {1, {0, 0, -6}}})
                    .Rot(kRightArm, {{0, {0, 0, 6}}, {0.25f, {0, 0, 160}}, {0.5f, {0, 0, 120}}, {0.75f, {0, 0, 160}}, {1, {0, 0, 6}}})
                    .Rot(kHead, {{0, {0, 0, 0}}, {0.25f, {-15, 0, 0}}, {0.5f, {5, 0, 0}}, {0.75f, {-15, 0, 0}}, {1, {0, 0, 0}}})
                    .Done());
    // Riding a trail: a low surfing crouch, stretched over the trail by "speed".
    c.push_back(Motion("Run_tr_00", 1.667f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.15f, {0, -0.2f, 0}}, {0.85f, {0, -0.2f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kHips, {{0, {0, 0, 0}}, {0.15f, {0, -60, 0}}, {0.85f, {0, -60, 0}}, {1, {0, 0, 0}}})
                    .Rot(kSpine, {{0, {12, 0, 0}}, {0.35f, {12, 0, 10}}, {0.6f, {12, 0, -10}}, {0.85f, {12, 0, 0}}, {1, {12, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.15f, {0, 0, -80}}, {0.85f, {0, 0, -80}}, {1, {-30, 0, -6}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.15f, {0, 0, 80}}, {0.85f, {0, 0, 80}}, {1, {30, 0, 6}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {0.15f, {30, 0, -10}}, {0.85f, {30, 0, -10}}, {1, {35, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {0.15f, {-20, 0, 10}}, {0.85f, {-20, 0, 10}}, {1, {-35, 0, 0}}})
                    .Done());
    // Road jumps: the take-off and air pose, lengths chosen so that "speed" = length / air time
    // stretches each over the jump; a landing follows.
    c.push_back(Motion("jumpRoad1", 0.133f)
                    .Move(kHips, {{0, {0, 0, 0}}, {1, {0, 0.3f, 0}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {1, {60, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {1, {-30, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {1, {-60, 0, -20}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {1, {40, 0, 20}}})
                    .Done());
    // A jump with 0.6 s in the air needs speed 0.9 / 0.6 = 1.5, and the clip then ends just as the
    // jump does. Its last arm and leg angles are the ones Jump_Finish_02 opens with.
    c.push_back(Motion("jumpRoad2", 0.9f)
                    .Move(kHips, {{0, {0, 0, 0}}, {0.3f, {0, 0.5f, 0}}, {1, {0, 0.3f, 0}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {0.3f, {70, 0, 0}}, {1, {40, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {0.3f, {70, 0, 0}}, {1, {20, 0, 0}}})
                    .Rot(kLeftArm, {{0, {-30, 0, -6}}, {0.3f, {0, 0, -120}}, {1, {-60, 0, -40}}})
                    .Rot(kRightArm, {{0, {30, 0, 6}}, {0.3f, {0, 0, 120}}, {1, {-60, 0, 40}}})
                    .Done());
    // The hips turn once around during the take-off, ending at 360, the same orientation as 0, so
    // the landing does not turn them back.
    c.push_back(Motion("jumpRoad3", 0.31752f)
                    .Move(kHips, {{0, {0, 0, 0}}, {1, {0, 0.35f, 0}}})
                    .Rot(kHips, {{0, {0, 0, 0}}, {0.5f, {0, 180, 0}}, {1, {0, 360, 0}}})
                    .Rot(kLeftLeg, {{0, {35, 0, 0}}, {1, {50, 0, 0}}})
                    .Rot(kRightLeg, {{0, {-35, 0, 0}}, {1, {50, 0, 0}}})
                    .Done());
    // The arm angles passed here are the last arm keys of jumpRoad1; those of the next call are
    // the last ones of jumpRoad2. Change each pair together, or the arms will shift during the
    // fade.
    c.push_back(Landing("Jump_Finish_01", {-60, 0, -20}, {40, 0, 20}));
    c.push_back(Landing("Jump_Finish_02", {-60, 0, -40}, {-60, 0, 40}));
    c.push_back(Landing("Jump_Finish_03", {-30, 0, -6}, {0, 0, 150}));
    // Crash and revival.
    c.push_back(Motion("Death", 1.2f)
                    .Rot(kHips, {{0, {0, 0, 0}}, {0.3f, {-20, 0, 0}}, {1, {-90, 0, 0}}})
                    .Move(kHips, {{0, {0, 0, 0}}, {0.3f, {0, 0.1f, -0.1f}}, {1, {0, -0.8f, -0.5f}}})
                    .Rot(kHead, {{0, {0, 0, 0}}, {1, {20, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, 0}}, {1, {0, 0, -100}}})
                    .Rot(kRightArm, {{0, {0, 0, 0}}, {1, {0, 0, 100}}})
                    .Rot(kLeftLeg, {{0, {0, 0, 0}}, {0.5f, {-30, 0, 0}}, {1, {-10, 0, 0}}})
                    .Done());
    // Opens on the pose Death ends in: hips at -90 degrees, offset (0, -0.8, -0.5), arms at -100
    // and 100. It finishes with all parts at rest, ready for the fade to Idle.
    c.push_back(Motion("Revival1", 1.2f)
                    .Rot(kHips, {{0, {-90, 0, 0}}, {0.6f, {-30, 0, 0}}, {1, {0, 0, 0}}})
                    .Move(kHips, {{0, {0, -0.8f, -0.5f}}, {0.6f, {0, -0.3f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, -100}}, {1, {0, 0, 0}}})
                    .Rot(kRightArm, {{0, {0, 0, 100}}, {1, {0, 0, 0}}})
                    .Done());
    // Starts from the same fallen pose as Revival1 but turns once around while rising. The hips
    // overshoot to 0.2 above rest at 0.7 s before settling.
    c.push_back(Motion("Revival2", 1.4f)
                    .Rot(kHips, {{0, {-90, 0, 0}}, {0.5f, {-20, 180, 0}}, {1, {0, 360, 0}}})
                    .Move(kHips, {{0, {0, -0.8f, -0.5f}}, {0.5f, {0, 0.2f, 0}}, {1, {0, 0, 0}}})
                    .Rot(kLeftArm, {{0, {0, 0, -100}}, {0.6f, {0, 0, -170}}, {1, {0, 0, 0}}})
                    .Rot(kRightArm, {{0, {0, 0, 100}}, {0.6f, {0, 0, 170}}, {1, {0, 0, 0}}})
                    .Done());
    return c;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the references and
// path views handed out stay usable. A nested part must be listed after its parent, because
// BuildRunnerRig creates nodes in this order.
const std::vector<RunnerRigPart>& RunnerRig() {
    static const std::vector<RunnerRigPart> rig{
        {runner_rig::kHips, {0, 1.0f, 0}},         {runner_rig::kSpine, {0, 0.25f, 0}},
        {runner_rig::kHead, {0, 0.45f, 0}},        {runner_rig::kLeftArm, {-0.3f, 0.35f, 0}},
        {runner_rig::kRightArm, {0.3f, 0.35f, 0}}, {runner_rig::kLeftLeg, {-0.15f, 0, 0}},
        {runner_rig::kRightLeg, {0.15f, 0, 0}},
    };
    return rig;
}

// Creates one node per table entry and returns the hips. It does not look for an existing rig, so
// it should run once per parent.
Node* BuildRunnerRig(Node& parent) {
    for (const RunnerRigPart& part : RunnerRig()) {
        const auto slash = part.path.rfind('/');
        // A path "a/b/c" gives the owner "a/b" and the leaf "c"; a path without a slash hangs
        // directly on `parent`. The owner is found among the nodes created by earlier rounds.
        Node* owner = slash == std::string_view::npos ? &parent : parent.Find(part.path.substr(0, slash));
        const std::string_view leaf = slash == std::string_view::npos ? part.path : part.path.substr(slash + 1);
        Node* node = Node::Create(std::string(leaf), owner);
        node->SetLocalPosition(part.restPosition);
    }
    return parent.Find(runner_rig::kHips);
}

// Each name here serves three times: as a clip, as a state and as the trigger that enters that
// state from any other. A new action therefore also needs a clip in AllClips.
const std::vector<std::string>& RunnerActionNames() {
    static const std::vector<std::string> names{
        "Test",      "Idle",      "Start",        "Dancing",      "TurnLeft",     "TurnRight",    "Dance_State",
        "RunToFly",  "FlyToRun",  "FlyTurnLeft",  "FlyTurnRight", "Run",          "DanceJump",    "Run_State_00",
        "Run_State_01", "Run_p_00", "Run_p_01",   "Run_f_00",     "Run_f_01",     "Run_sf_00",    "Run_sf_01",
        "Run_sf_02", "Run_sf_03", "Run_sf_04",    "Run_sf_05",    "Run_tr_00",    "Fly_f",        "Fly_p",
        "Fly_tr",    "Fly_sf",    "jumpRoad1",    "jumpRoad2",    "jumpRoad3",    "Death",        "Revival1",
        "Revival2",
    };
    return names;
}

const std::vector<std::string>& RunnerClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all = RunnerActionNames();
        // These four get a state but no trigger of their own; they are entered only when another
        // clip ends, as Jump_Finish_01 is after jumpRoad1.
        for (const char* extra : {"Jump_Finish_01", "Jump_Finish_02", "Jump_Finish_03", "Fly"}) all.emplace_back(extra);
        return all;
    }();
    return names;
}

// Trigger names matched by position with `levelStates` in BuildRunnerAnimatorController, so the
// order matters and a new entry needs a state there too.
const std::vector<std::string>& RunnerLevelTestNames() {
    static const std::vector<std::string> names{"等级0", "等级1", "等级2", "等级3", "等级4", "等级5", "等级6"};
    return names;
}

RunnerClipSet BuildRunnerClips() {
    RunnerClipSet set;
    for (AnimationClipPtr& clip : AllClips()) {
        // The name is copied out first, so the key does not depend on the clip pointer that is
        // moved in the same call.
        std::string name = clip->name();
        set.emplace(std::move(name), std::move(clip));
    }
    return set;
}

// Builds the controller over the given clips, which it shares with the set instead of copying. The
// set may hold more clips than needed, but a missing one throws before any transition is added.
std::shared_ptr<AnimatorController> BuildRunnerAnimatorController(const RunnerClipSet& clips) {
    auto controller = std::make_shared<AnimatorController>(std::string(kRunnerControllerName));
    for (const std::string& name : RunnerClipNames()) {
        auto it = clips.find(name);
        if (it == clips.end()) throw std::invalid_argument("runner clips lack '" + name + "'");
        controller->AddState(name, it->second);
    }
    // Needed because the first state added would otherwise be the default, and that is "Test".
    controller->SetDefaultState("Idle");
    // Starting at 1 makes the five states below play at their natural length until a caller sets
    // the parameter.
    controller->AddFloat("speed", 1.0f);
    for (const char* stretched : {"Run_tr_00", "Fly_tr", "jumpRoad1", "jumpRoad2", "jumpRoad3"})
        controller->SetSpeedParameter(stretched, "speed");

    // Without an exit time these can be taken at any point of the current clip, so the 1.0 is not
    // used. They are considered before a state's own transitions, so a trigger can cut a clip
    // short.
    for (const std::string& name : RunnerActionNames())
        controller->AddAnyStateTransition({name, name, false, 1.0f, kFade});
    // The loop below runs over the trigger names and indexes this array, so it must have an entry
    // for each of them. Index 1, for example, enters TurnLeft.
    const char* levelStates[] = {"Idle", "TurnLeft", "Run_State_00", "Run_p_00", "Run", "Fly_f", "Death"};
    for (std::size_t level = 0; level < RunnerLevelTestNames().size(); ++level)
        controller->AddAnyStateTransition({levelStates[level], RunnerLevelTestNames()[level], false, 1.0f, kFade});

    // Leaves a state when its normalised time reaches 1. TurnLeft, for instance, plays its 0.5 s
    // and then blends into Run for 0.1 s.
    auto onEnd = [&](std::string_view from, const char* to) {
        controller->AddTransition(from, {to, "", true, 1.0f, kFade});
    };
    // None of these clips loops, so each plays through once and falls back to the run unless a
    // trigger takes over first.
    for (const char* s : {"Start", "TurnLeft", "TurnRight", "Run_State_00", "Run_State_01", "Run_p_00", "Run_p_01",
                          "Run_f_00", "Run_f_01", "Run_sf_00", "Run_sf_01", "Run_sf_02", "Run_sf_03", "Run_sf_04",
                          "Run_sf_05", "Run_tr_00", "FlyToRun", "DanceJump", "Jump_Finish_01", "Jump_Finish_02",
                          "Jump_Finish_03"})
        onEnd(s, "Run");
    // Flying clips return to Fly instead, so the figure stays in the air until a trigger such as
    // "FlyToRun" brings it down.
    for (const char* s : {"RunToFly", "FlyTurnLeft", "FlyTurnRight", "Fly_f", "Fly_p", "Fly_tr", "Fly_sf"}) onEnd(s, "Fly");
    // Each jump has its own landing, which in turn exits to Run. Since the jump's playback follows
    // "speed", the landing begins when the stretched clip ends.
    onEnd("jumpRoad1", "Jump_Finish_01");
    onEnd("jumpRoad2", "Jump_Finish_02");
    onEnd("jumpRoad3", "Jump_Finish_03");
    // These end standing at rest and not in a stride, so they go to Idle.
    for (const char* s : {"Test", "Revival1", "Revival2"}) onEnd(s, "Idle");
    // "Idle", "Run", "Fly", "Dancing", "Dance_State" loop; "Death" holds its fall until revived.
    return controller;
}

// Each call builds its own clips, so controllers made this way share none; pass a clip set to the
// other overload to share them.
std::shared_ptr<AnimatorController> BuildRunnerAnimatorController() { return BuildRunnerAnimatorController(BuildRunnerClips()); }

}  // namespace engine
