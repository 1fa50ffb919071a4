#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/audio_channel.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/registry.h"

namespace engine::ui {
class Image;
}

namespace lumo {

// The moving columns of a song bar that plays its preview: the music channel's spectrum, one
// column per slice of it, the right-most column for the lowest frequencies. Columns are copies of
// the node's child "column" (kept hidden), laid along the node's width from the right, growing
// up from its bottom edge.
class AudioVisualization2D final : public engine::Component {
public:
    LUMO_COMPONENT(AudioVisualization2D)

    static constexpr std::array<int, 8> sampleLengthArr{64, 128, 256, 512, 1024, 2048, 4096, 8192};
    static constexpr float kColumnHeight = 100.0f;

    float uiWidth = 10.0f;
    float uiDistance = 6.0f;
    float HeightScale = 1.0f;
    float UpLerp = 12.0f;
    bool startFlag = false;

    void Fields(engine::FieldVisitor& v) override;
    // Makes the columns once and listens to `audioSource` (the music channel) from now on.
    void Init(engine::Weak<engine::AudioChannel> audioSource);
    void Update() override;

    bool isInit() const { return _isInit; }
    int audioBarNum() const { return _audioBarNum; }
    int sampleLength() const { return _sampleLength; }
    float maxScaleY() const { return _maxSclaeY; }
    // The height scale each column heads for in this frame (0 while off).
    std::span<const float> targets() const { return _samples2; }
    std::span<const engine::Weak<engine::ui::Image>> columns() const { return _uiList; }

    // Column i's height scale for the spectrum `samples` read into `n` columns: the mean of the
    // window of samples.size() / n values starting at i, weighted by 0.5 i² + 10 i and the height
    // factor, within 0 … maxScale. An empty window (more columns than the spectrum can give, or
    // past its end) reads as silence: the column stays down.
    static float ColumnTarget(std::span<const float> samples, int n, int i, float heightScale, float maxScale);

private:
    engine::Weak<engine::AudioChannel> _audioSource;
    int _sampleLength = 64;
    int _audioBarNum = 0;
    std::vector<float> _samples;
    std::vector<float> _samples2;
    float _maxSclaeY = 0.0f;
    std::vector<engine::Weak<engine::ui::Image>> _uiList;
    bool _isInit = false;
};

}  // namespace lumo
