/*
 * Shows a spectrum as a row of columns whose vertical scale follows the audio. Init derives the
 * column count from the node's width, sizes the buffers and clones the child "column"; Update does
 * nothing until then. Each frame it reads the spectrum, gets a target per column from ColumnTarget
 * and eases the scale towards it. Entry i of _samples2 and _uiList belongs to the same column.
 */
#include "music/audio_visualization_2d.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/time/time.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace lumo {

void AudioVisualization2D::Fields(engine::FieldVisitor& v) {
    v.Field("uiWidth", uiWidth);
    v.Field("uiDistance", uiDistance);
    v.Field("HeightScale", HeightScale);
    v.Field("UpLerp", UpLerp);
}

void AudioVisualization2D::Init(engine::Weak<engine::AudioChannel> audioSource) {
    _audioSource = std::move(audioSource);
    // A repeated call only swaps the audio source; the columns and startFlag stay as they are.
    if (_isInit) return;
    _isInit = true;
    startFlag = false;
    auto* own = node()->GetComponent<engine::ui::RectTransform>();
    engine::Node* column = node()->Find("column");
    if (!own || !column) {
        spdlog::error("spectrum display \"{}\" needs a RectTransform and a child \"column\"", node()->name());
        return;
    }
    const engine::ui::Rect area = own->rect();
    const float step = uiWidth + uiDistance;
    // An area 500 wide with uiWidth 8 and uiDistance 2 gives 500 / 10 = 50 columns; a fraction is
    // cut off. A step of zero or less gives none and avoids the division.
    _audioBarNum = step > 0.0f ? static_cast<int>(area.width / step) : 0;
    // Takes the first listed length above the column count; if none is larger, _sampleLength keeps
    // its value.
    for (int length : sampleLengthArr)
        if (length > _audioBarNum) {
            _sampleLength = length;
            break;
        }
    _samples.assign(static_cast<std::size_t>(_sampleLength), 0.0f);
    _samples2.assign(static_cast<std::size_t>(_audioBarNum), 0.0f);
    // At this scale a column of height kColumnHeight exactly fills the area.
    _maxSclaeY = area.height / kColumnHeight;
    for (int i = 0; i < _audioBarNum; ++i) {
        engine::Node* copy = column->Instantiate(node());
        copy->SetName("Sample" + std::to_string(i));
        copy->SetActive(true);
        if (auto* r = copy->GetComponent<engine::ui::RectTransform>()) {
            r->anchorMin = r->anchorMax = glm::vec2(0.5f);
            // The pivot sits on the bottom edge, so scaling y grows the column upwards from the
            // floor of the area.
            r->pivot = {0.5f, 0.0f};
            r->sizeDelta = {uiWidth, kColumnHeight};
            // Columns run from right to left: with width 500, uiDistance 2 and step 10, column 0
            // is at x = 251 and column 1 at 241.
            r->anchoredPosition = {uiDistance * 0.5f + area.width * 0.5f - step * static_cast<float>(i), -area.height * 0.5f};
        }
        copy->SetLocalScale({1.0f, 0.0f, 1.0f});
        // Added even when the copy has no Image, which keeps the list in step with the column
        // index; Update skips such entries.
        _uiList.emplace_back(copy->GetComponent<engine::ui::Image>());
    }
}

// Averages samples.size() / n samples starting at index i, so neighbouring windows overlap, then
// weights the mean by a factor that grows with i. With 256 samples and 50 columns, column 2
// averages samples 2 to 6; its weight is 0.5 * 4 + 20 = 22, so a mean of 0.01 and a heightScale of
// 10 give 2.2 before the clamp. Column 0 has weight 0 and stays flat.
float AudioVisualization2D::ColumnTarget(std::span<const float> samples, int n, int i, float heightScale, float maxScale) {
    if (n <= 0) return 0.0f;
    const std::size_t a = samples.size() / static_cast<std::size_t>(n);
    const std::size_t begin = static_cast<std::size_t>(i);
    const std::size_t end = std::min(begin + a, samples.size());
    // Also catches fewer samples than columns, where the window is empty and the mean would divide
    // by zero.
    if (begin >= end) return 0.0f;
    float sum = 0.0f;
    for (std::size_t k = begin; k < end; ++k) sum += samples[k];
    const float value = sum / static_cast<float>(end - begin);
    const float fi = static_cast<float>(i);
    return std::clamp((0.5f * fi * fi + 10.0f * fi) * value * heightScale, 0.0f, maxScale);
}

void AudioVisualization2D::Update() {
    if (!_isInit) return;
    engine::AudioChannel* channel = _audioSource.get();
    const bool reading = startFlag && channel;
    if (reading) channel->GetSpectrumData(_samples, 0);
    // The cap at 1 keeps a long frame from overshooting the target. At 0.02 s and UpLerp 10, a
    // column closes 0.2 of its gap.
    const float t = std::clamp(engine::Time::deltaTime() * UpLerp, 0.0f, 1.0f);
    for (int i = 0; i < _audioBarNum; ++i) {
        // When startFlag is off or the channel has gone, the target is 0 and the columns sink
        // smoothly.
        _samples2[i] = reading ? ColumnTarget(_samples, _audioBarNum, i, HeightScale, _maxSclaeY) : 0.0f;
        engine::ui::Image* image = _uiList[i].get();
        if (!image) continue;
        engine::Node* n = image->node();
        glm::vec3 scale = n->localScale();
        scale.y += (_samples2[i] - scale.y) * t;
        n->SetLocalScale({1.0f, scale.y, 1.0f});
    }
}

}  // namespace lumo
