// The AAC module: decodes any audio file FFmpeg reads and writes it again as AAC through FFmpeg's own
// encoder. FFmpeg's libraries come into the process with this module only, on the first encoding.
#include "platform/multimedia/aac_encoding.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// FFmpeg's free functions mostly take the address of a pointer in order to null it; the closers
// pass their own parameter, as unique_ptr hands them a plain value.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    void operator()(AVFormatContext* context) const {
        // avformat_free_context does not close the file, so that comes first; avio_closep accepts
        // the null `pb` of an output that was never opened.
        avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoCloser {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

using InputFile = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputFile = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Resampler = std::unique_ptr<SwrContext, ResamplerCloser>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

// Turns FFmpeg's negative codes into exceptions and passes other results through, so a call that
// returns a stream index or a sample count can be checked and used in one expression.
int check(int code, const char* what) {
    if (code < 0) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, reason, sizeof reason);
        fail(std::string(what) + ": " + reason);
    }
    return code;
}

template <typename T>
T* allocated(T* object) {
    if (object == nullptr) {
        // bad_alloc derives from std::exception, so quilloxEncodeAac reports it like the other
        // failures.
        throw std::bad_alloc();
    }
    return object;
}

// One encoding from open input to written trailer; the members close everything on every way out.
class Encoding {
public:
    Encoding(const QString& inputPath, const QString& outputPath, const AacEncoding& target) {
        // The input comes first, so one that cannot be read throws before the output file is
        // created or overwritten. Both codecs must be open before the resampler and the buffer are
        // made, which take their formats and frame size from them.
        openInput(QFile::encodeName(inputPath));
        openOutput(QFile::encodeName(outputPath), target);
        SwrContext* resampler = nullptr;
        check(swr_alloc_set_opts2(&resampler, &m_encoder->ch_layout, m_encoder->sample_fmt,
                                  m_encoder->sample_rate, &m_decoder->ch_layout, m_decoder->sample_fmt,
                                  m_decoder->sample_rate, 0, nullptr),
              "the resampler cannot be set up");
        m_resampler.reset(resampler);
        check(swr_init(m_resampler.get()), "the resampler cannot be set up");
        // One encoder frame is only the starting capacity; av_audio_fifo_write enlarges the buffer
        // when more arrives.
        m_fifo.reset(allocated(av_audio_fifo_alloc(m_encoder->sample_fmt, m_encoder->ch_layout.nb_channels,
                                                   m_encoder->frame_size)));
    }

    // Pushes each audio packet through decoder, resampler, buffer and encoder, then drains these
    // stages in the same order, since emptying one can still feed the next. It works once per
    // object: afterwards the codecs are drained and the trailer is written.
    void run() {
        Packet packet(allocated(av_packet_alloc()));
        int read = 0;
        while ((read = av_read_frame(m_input.get(), packet.get())) >= 0) {
            if (packet->stream_index == m_inputStream) {
                // The decoder has room for this packet because receiveDecoded took out every
                // finished frame after the one before.
                check(avcodec_send_packet(m_decoder.get(), packet.get()), "the input cannot be decoded");
                receiveDecoded();
            }
            // Releases the data of skipped streams too, before the packet is used for the next
            // read.
            av_packet_unref(packet.get());
        }
        // The loop ends on any negative code, and only the end of the file is a normal finish.
        if (read != AVERROR_EOF) {
            check(read, "the input cannot be read");
        }
        // A null packet tells the decoder that no more input comes, so it gives up the frames it
        // still holds back.
        check(avcodec_send_packet(m_decoder.get(), nullptr), "the input cannot be decoded");
        receiveDecoded();
        resample(nullptr, 0);
        // Must follow the resampler's last samples, as only the final frame may be short.
        encodeBuffered(true);
        encode(nullptr);
        check(av_write_trailer(m_output.get()), "the output cannot be finished");
    }

private:
    void openInput(const QByteArray& path) {
        AVFormatContext* input = nullptr;
        check(avformat_open_input(&input, path.constData(), nullptr, nullptr), "the input cannot be opened");
        // Taken over only after success, because avformat_open_input frees the context itself when
        // it fails.
        m_input.reset(input);
        check(avformat_find_stream_info(m_input.get(), nullptr), "the input cannot be read");
        const AVCodec* decoder = nullptr;
        m_inputStream = check(av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0),
                              "the input holds no audio");
        m_decoder.reset(allocated(avcodec_alloc_context3(decoder)));
        check(avcodec_parameters_to_context(m_decoder.get(), m_input->streams[m_inputStream]->codecpar),
              "the input cannot be decoded");
        m_decoder->pkt_timebase = m_input->streams[m_inputStream]->time_base;
        check(avcodec_open2(m_decoder.get(), decoder, nullptr), "the input cannot be decoded");
        if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            // Some inputs give a channel count without saying which speakers are meant. The count
            // is saved first, as uninit clears it, and then gets its default layout, so 2 channels
            // become stereo.
            const int channels = m_decoder->ch_layout.nb_channels;
            av_channel_layout_uninit(&m_decoder->ch_layout);
            av_channel_layout_default(&m_decoder->ch_layout, channels);
        }
    }

    void openOutput(const QByteArray& path, const AacEncoding& target) {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (aac == nullptr) {
            fail("this FFmpeg has no AAC encoder");
        }
        // "ipod" is FFmpeg's MP4 variant for M4A files; "adts" writes a bare AAC stream in which
        // each frame has its own header.
        const char* muxer = target.container == AacEncoding::Container::Mp4 ? "ipod" : "adts";
        AVFormatContext* output = nullptr;
        check(avformat_alloc_output_context2(&output, nullptr, muxer, path.constData()),
              "the output cannot be set up");
        m_output.reset(output);

        m_encoder.reset(allocated(avcodec_alloc_context3(aac)));
        // FFmpeg's own AAC encoder takes planar floats, so the resampler converts to this whatever
        // the input holds.
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = target.sampleRate;
        av_channel_layout_default(&m_encoder->ch_layout, target.channels);
        m_encoder->bit_rate = target.bitRate;
        // One tick is one sample, which lets m_nextPts simply count samples: at 48000 Hz, 1024
        // ticks are about 21.3 ms.
        m_encoder->time_base = AVRational{1, target.sampleRate};
        // Containers such as MP4 keep the codec's set-up data in the file header rather than in
        // the packets. The encoder has to know before it is opened.
        if ((m_output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        check(avcodec_open2(m_encoder.get(), aac, nullptr), "the AAC encoder cannot be set up");

        AVStream* stream = allocated(avformat_new_stream(m_output.get(), nullptr));
        // Copied after avcodec_open2, which fills in the set-up data and frame size that the muxer
        // needs.
        check(avcodec_parameters_from_context(stream->codecpar, m_encoder.get()),
              "the output cannot be set up");
        // Only a proposal: avformat_write_header may choose another time base, which is why
        // encode() rescales each packet.
        stream->time_base = m_encoder->time_base;
        check(avio_open(&m_output->pb, path.constData(), AVIO_FLAG_WRITE), "the output cannot be opened");
        check(avformat_write_header(m_output.get(), nullptr), "the output cannot be written");
    }

    void receiveDecoded() {
        Frame frame(allocated(av_frame_alloc()));
        int received = 0;
        // One packet can yield no frame or several. EAGAIN means the decoder wants more input and
        // AVERROR_EOF that it is drained; both end the loop normally.
        while ((received = avcodec_receive_frame(m_decoder.get(), frame.get())) >= 0) {
            resample(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
            // Encoding after each frame leaves less than one encoder frame in the buffer, so
            // memory does not grow with the length of the input.
            encodeBuffered(false);
        }
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
            check(received, "the input cannot be decoded");
        }
    }

    // Converts `count` decoded samples, or with none what the resampler still holds, into the buffer.
    void resample(const uint8_t** samples, int count) {
        // An upper bound that includes samples held back from earlier calls; 0 means there is
        // nothing to convert.
        const int room =
            check(swr_get_out_samples(m_resampler.get(), count), "the audio cannot be resampled");
        if (room == 0) {
            return;
        }
        Frame converted(allocated(av_frame_alloc()));
        converted->format = m_encoder->sample_fmt;
        converted->nb_samples = room;
        check(av_channel_layout_copy(&converted->ch_layout, &m_encoder->ch_layout), "out of memory");
        check(av_frame_get_buffer(converted.get(), 0), "out of memory");
        // Often fewer than `room`, so only `written` samples go into the buffer; the rest of the
        // frame was never filled.
        const int written =
            check(swr_convert(m_resampler.get(), converted->extended_data, room, samples, count),
                  "the audio cannot be resampled");
        if (av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(converted->extended_data), written) <
            written) {
            fail("out of memory");
        }
    }

    // Encodes whole encoder frames from the buffer; `all` also encodes the short last one.
    void encodeBuffered(bool all) {
        // With a frame size of 1024 and 2500 samples buffered, two frames go out and 452 samples
        // wait for more audio, or leave as a short last frame when `all` is set.
        const int frameSize = m_encoder->frame_size;
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize ||
               (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
            Frame frame(allocated(av_frame_alloc()));
            frame->format = m_encoder->sample_fmt;
            frame->sample_rate = m_encoder->sample_rate;
            frame->nb_samples = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
            check(av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout), "out of memory");
            check(av_frame_get_buffer(frame.get(), 0), "out of memory");
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), frame->nb_samples);
            // Times come from the samples encoded so far, such as 0, 1024, 2048, and not from the
            // input's timestamps.
            frame->pts = m_nextPts;
            m_nextPts += frame->nb_samples;
            encode(frame.get());
        }
    }

    // Hands `frame` (null at the end) to the encoder and writes every packet it gives back.
    void encode(const AVFrame* frame) {
        // Each call empties the encoder of finished packets below, so it can accept the next frame
        // here.
        check(avcodec_send_frame(m_encoder.get(), frame), "the audio cannot be encoded");
        Packet packet(allocated(av_packet_alloc()));
        AVStream* stream = m_output->streams[0];
        int received = 0;
        while ((received = avcodec_receive_packet(m_encoder.get(), packet.get())) >= 0) {
            av_packet_rescale_ts(packet.get(), m_encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so the loop can reuse it
            // without an unref.
            check(av_interleaved_write_frame(m_output.get(), packet.get()), "the output cannot be written");
        }
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
            check(received, "the audio cannot be encoded");
        }
    }

    // When the constructor throws, the members already set are still destroyed and close what they
    // hold.
    InputFile m_input;
    int m_inputStream = -1;
    Codec m_decoder;
    OutputFile m_output;
    Codec m_encoder;
    Resampler m_resampler;
    Fifo m_fifo;
    int64_t m_nextPts = 0;
};

}  // namespace

// Returns nothing on success, else the reason as text; the catch keeps exceptions from crossing
// the module's C entry point.
extern "C" Q_DECL_EXPORT std::optional<QString> quilloxEncodeAac(const QString& inputPath,
                                                                 const QString& outputPath,
                                                                 const AacEncoding& encoding) {
    // The encoder's statistics would go to the standard error; what fails comes back in the answer.
    av_log_set_level(AV_LOG_ERROR);
    try {
        // The temporary is destroyed at the end of this statement, so both files are closed before
        // the caller has its answer.
        Encoding(inputPath, outputPath, encoding).run();
        return std::nullopt;
    } catch (const std::exception& failure) {
        return QString::fromStdString(failure.what());
    }
}
