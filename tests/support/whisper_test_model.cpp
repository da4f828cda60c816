/*
 * Writes a complete whisper.cpp model file in one pass: header, mel filter bank, token list, then
 * encoder and decoder tensors. Every part goes through one ModelWriter, which appends to the file
 * and draws weights from a single seeded generator. The reader finds each part by the counts and
 * lengths before it, so the order and width of the writes are the format.
 */
#include "support/whisper_test_model.h"

#include <QFile>
#include <QFloat16>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGgmlMagic = 0x67676d6c;
constexpr int32_t kTypeF32 = 0;
constexpr int32_t kTypeF16 = 1;
// Text tokens in the vocabulary list; whisper.cpp names the special ones after them itself.
constexpr int32_t kTextTokens = 50257;
constexpr int32_t kFftBins = 201;

class ModelWriter {
public:
    ModelWriter(QFile& file, uint32_t seed) : m_file(file), m_random(seed) {}

    template <typename T>
    void value(T number) {
        // The number goes out as it lies in memory, so the type of the argument decides how many
        // bytes the file gets.
        m_file.write(reinterpret_cast<const char*>(&number), sizeof number);
    }

    void bytes(const std::string& text) { m_file.write(text.data(), qint64(text.size())); }

    enum class Fill { random, ones, zeros };

    // A tensor record: dimensions fastest first, then the name and the values.
    void tensor(const std::string& name, std::vector<int32_t> shape, bool half, Fill fill = Fill::random) {
        value(int32_t(shape.size()));
        value(int32_t(name.size()));
        value(half ? kTypeF16 : kTypeF32);
        std::size_t count = 1;
        for (const int32_t extent : shape) {
            value(extent);
            count *= std::size_t(extent);
        }
        bytes(name);
        std::uniform_real_distribution<float> weight(-0.05f, 0.05f);
        // A half tensor takes 2 bytes a value: {3, 80, 64} holds 15360 values and so 30720 bytes.
        std::vector<char> data(count * (half ? 2 : 4));
        for (std::size_t i = 0; i < count; ++i) {
            // Only a random fill draws from the generator; adding or reordering random tensors
            // changes all later weights for the same seed.
            const float number = fill == Fill::ones ? 1.0f : fill == Fill::zeros ? 0.0f : weight(m_random);
            if (half) {
                const qfloat16 halfNumber(number);
                std::memcpy(data.data() + i * 2, &halfNumber, 2);
            } else {
                std::memcpy(data.data() + i * 4, &number, 4);
            }
        }
        m_file.write(data.data(), qint64(data.size()));
    }

    // Ones and zeros make the learned scale and shift of a layer norm do nothing.
    void norm(const std::string& prefix, int32_t state) {
        tensor(prefix + ".weight", {state}, false, Fill::ones);
        tensor(prefix + ".bias", {state}, false, Fill::zeros);
    }

    void attention(const std::string& prefix, int32_t state) {
        for (const char* part : {"query", "key", "value", "out"}) {
            tensor(prefix + "." + part + ".weight", {state, state}, true);
            // Whisper's key projection has no bias.
            if (std::string(part) != "key") {
                tensor(prefix + "." + part + ".bias", {state}, false);
            }
        }
    }

    void mlp(const std::string& prefix, int32_t state) {
        // With the input width first, a state of 64 gives {64, 256} here and {256, 64} on the way
        // back.
        tensor(prefix + ".mlp.0.weight", {state, 4 * state}, true);
        tensor(prefix + ".mlp.0.bias", {4 * state}, false);
        tensor(prefix + ".mlp.2.weight", {4 * state, state}, true);
        tensor(prefix + ".mlp.2.bias", {state}, false);
        norm(prefix + ".mlp_ln", state);
    }

private:
    QFile& m_file;
    std::mt19937 m_random;
};

}  // namespace

bool WhisperTestModel::write(const QString& path, const Dimensions& d, uint32_t seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    ModelWriter out(file, seed);
    out.value(kGgmlMagic);
    // State and heads appear twice because the header gives them separately for audio and text.
    for (const int32_t number : {d.vocabulary, d.audioContext, d.state, d.heads, d.audioLayers, d.textContext,
                                 d.state, d.heads, d.textLayers, d.mels, kTypeF16}) {
        out.value(number);
    }
    out.value(d.mels);
    out.value(kFftBins);
    for (int32_t i = 0; i < d.mels * kFftBins; ++i) {
        // Each mel row has one non-zero bin at twice its index: mel 3 weighs bin 6, and mel 79 bin
        // 158, within the 201 bins.
        out.value(float(i % kFftBins == (i / kFftBins) * 2 ? 0.02f : 0.0f));
    }
    out.value(kTextTokens);
    for (int32_t token = 0; token < kTextTokens; ++token) {
        // Token 220 is the blank, as in the real vocabulary.
        const std::string word = token == 220 ? std::string(" ") : " w" + std::to_string(token);
        // The length counts bytes without a terminator: token 5 is " w5", so 3.
        out.value(uint32_t(word.size()));
        out.bytes(word);
    }

    out.tensor("encoder.positional_embedding", {d.state, d.audioContext}, false);
    out.tensor("encoder.conv1.weight", {3, d.mels, d.state}, true);
    // The leading 1 lets one bias per channel spread over all frames.
    out.tensor("encoder.conv1.bias", {1, d.state}, false);
    out.tensor("encoder.conv2.weight", {3, d.state, d.state}, true);
    out.tensor("encoder.conv2.bias", {1, d.state}, false);
    out.norm("encoder.ln_post", d.state);
    for (int32_t layer = 0; layer < d.audioLayers; ++layer) {
        const std::string block = "encoder.blocks." + std::to_string(layer);
        out.mlp(block, d.state);
        out.norm(block + ".attn_ln", d.state);
        out.attention(block + ".attn", d.state);
    }
    out.tensor("decoder.positional_embedding", {d.state, d.textContext}, false);
    out.tensor("decoder.token_embedding.weight", {d.state, d.vocabulary}, true);
    out.norm("decoder.ln", d.state);
    for (int32_t layer = 0; layer < d.textLayers; ++layer) {
        const std::string block = "decoder.blocks." + std::to_string(layer);
        out.mlp(block, d.state);
        out.norm(block + ".attn_ln", d.state);
        out.attention(block + ".attn", d.state);
        out.norm(block + ".cross_attn_ln", d.state);
        out.attention(block + ".cross_attn", d.state);
    }
    // QFile buffers writes, so a failure to push out the last bytes shows in this result.
    return file.flush();
}
