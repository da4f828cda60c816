/*
 * Records samples through WavFileWriter and reads the file back, also while the writer still has
 * it open, because the header must describe a playable file during a recording and not just after
 * it. The calls run open, append, finish. Their results test as true on failure, hence the
 * ASSERT_FALSE around them.
 */
#include "platform/media/wav_file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kRate = 16000;

struct WavHeader {
    quint32 riffSize = 0;
    quint32 dataSize = 0;
    qint64 fileSize = 0;
    bool wellFormed = false;
};

// Reads the file as a player would while it may still be written to.
WavHeader readHeader(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    WavHeader header;
    header.fileSize = bytes.size();
    // Too short for a full header: the result stays not well formed with sizes of 0, and the fixed
    // offsets below are not read past the end.
    if (bytes.size() < 44) {
        return header;
    }
    // Offset 20 holds the format code (1 is PCM), 22 the channel count, 24 the sample rate and 34
    // the bits per sample, all little-endian.
    header.wellFormed = bytes.startsWith("RIFF") && bytes.mid(8, 8) == "WAVEfmt " &&
                        bytes.mid(36, 4) == "data" &&
                        qFromLittleEndian<quint16>(bytes.constData() + 20) == 1 &&
                        qFromLittleEndian<quint16>(bytes.constData() + 22) == 1 &&
                        qFromLittleEndian<quint32>(bytes.constData() + 24) == kRate &&
                        qFromLittleEndian<quint16>(bytes.constData() + 34) == 16;
    header.riffSize = qFromLittleEndian<quint32>(bytes.constData() + 4);
    header.dataSize = qFromLittleEndian<quint32>(bytes.constData() + 40);
    return header;
}

class WavWriting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path() const { return QDir(m_dir.path()).filePath(QStringLiteral("recording_1.wav")); }

    QTemporaryDir m_dir;
};

TEST_F(WavWriting, BringsTheHeaderUpToDateEverySecondAndAtTheEnd) {
    WavFileWriter writer(kRate, 1);
    ASSERT_FALSE(writer.open(path()));
    EXPECT_EQ(QFile::permissions(path()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    const std::vector<float> tenth(kRate / 10, 0.25f);
    // 25 buffers of 1600 samples make 2.5 seconds. Integer division holds the expected size at the
    // last whole second: 0 up to index 8, 32000 bytes from index 9, 64000 from index 19. The last
    // half second is counted after finish, giving 80000.
    for (int buffer = 0; buffer < 25; ++buffer) {
        ASSERT_FALSE(writer.append(tenth));
        const WavHeader header = readHeader(path());
        ASSERT_TRUE(header.wellFormed);
        // What a kill at this moment would leave: every byte the header names is in the file.
        EXPECT_EQ(header.dataSize, (buffer + 1) / 10 * 10 * (kRate / 10) * 2) << buffer;
        // The RIFF size leaves out its own field and the four bytes before it: 44 - 8 = 36 bytes
        // of header plus the data.
        EXPECT_EQ(header.riffSize, 36 + header.dataSize);
        EXPECT_GE(header.fileSize, 44 + qint64(header.dataSize));
    }
    ASSERT_FALSE(writer.finish());
    const WavHeader done = readHeader(path());
    EXPECT_EQ(done.dataSize, quint32(2.5 * kRate * 2));
    EXPECT_EQ(done.fileSize, 44 + qint64(done.dataSize));
}

TEST_F(WavWriting, ClipsSamplesAndNeverReplacesAFile) {
    WavFileWriter writer(kRate, 1);
    ASSERT_FALSE(writer.open(path()));
    // Values beyond full scale are clipped to 32767 and -32767. 0.5 gives 16383.5, expected as
    // 16384.
    const std::vector<float> loud{2.0f, -2.0f, 0.5f};
    ASSERT_FALSE(writer.append(loud));
    ASSERT_FALSE(writer.finish());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(qFromLittleEndian<qint16>(bytes.constData() + 44), 32767);
    EXPECT_EQ(qFromLittleEndian<qint16>(bytes.constData() + 46), -32767);
    EXPECT_EQ(qFromLittleEndian<qint16>(bytes.constData() + 48), 16384);

    WavFileWriter second(kRate, 1);
    // Here a true result is wanted: opening an existing path must fail. The data size of 6, three
    // samples of two bytes, shows the first recording is still there.
    EXPECT_TRUE(second.open(path()));
    EXPECT_EQ(readHeader(path()).dataSize, 6u);
}

}  // namespace
