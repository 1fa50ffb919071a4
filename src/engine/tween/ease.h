#pragma once

#include <optional>
#include <string_view>

namespace engine::tween {

// Named ease curves. The maths is tweeny's; Evaluate maps a normalised time to a normalised value.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// The curve a tween gets when none is set: the usual engine default, a gentle out-quadratic.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Value of the curve at t. The ends are exact: 0 at t <= 0 and 1 at t >= 1 for every curve (the
// exponential curves only approach them otherwise). Back and elastic curves leave 0..1 in between.
float Evaluate(Ease ease, float t);

// "OutCirc" and the like; nullopt for a name that is not a curve.
std::optional<Ease> ParseEase(std::string_view name);
std::string_view EaseName(Ease ease);

}  // namespace engine::tween
