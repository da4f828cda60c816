// Memory of an image-shortcut batch: eight image requests, each with the same three pictures of about 50 MB
// (two photographs as JPEG, one picture with transparency as PNG), sent to the local gateway double, which
// answers each with one small picture. Reports the peak resident memory above the memory before the batch
// (the picked pictures already held; the double runs in this process, so what it receives and records
// counts too), and the picture data of the largest request.

#include "features/home/cubit/home_cubit.h"

#include "data/services/open_router_service.h"
#include "platform/time/clock.h"

#include "app/data/gateway_test_support.h"
#include "support/local_gateway.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr int kRequests = 8;
constexpr double kMegabyte = 1024.0 * 1024.0;

// Smooth colours under a fine grain, as a high-resolution photograph has its sensor noise: the grain keeps
// the files near 50 MB, and mostly averages out when the picture is scaled down.
QImage grainyPicture(int width, int height, bool transparent, quint32 seed) {
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(16u));
            const int alpha = transparent ? 128 + (x * 127) / width : 255;
            line[x] =
                qRgba((x * 255 / width + grain) & 255, (y * 255 / height + grain) & 255, grain * 3, alpha);
        }
    }
    return image;
}

AttachmentModel pickedPicture(const QString& name, const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    const QString mimeType = QStringLiteral("image/") + QLatin1String(format);
    AttachmentModel picture = AttachmentModel::fromFile(name, QString(), bytes.size(), mimeType);
    // As the image picker hands it over: the whole file as a data URL.
    picture.base64Data = QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
                         QString::fromLatin1(bytes.toBase64());
    return picture;
}

qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

// Starts the peak of the resident memory afresh from what is resident now.
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

void imageBatchMemory(benchmark::State& state) {
    QList<AttachmentModel> pictures{
        pickedPicture(QStringLiteral("first.jpg"), grainyPicture(8400, 6300, false, 1), "jpeg", 100),
        pickedPicture(QStringLiteral("second.jpg"), grainyPicture(8400, 6300, false, 2), "jpeg", 100),
        pickedPicture(QStringLiteral("clear.png"), grainyPicture(7800, 5800, true, 3), "png", 0)};
    double smallestPickedMegabytes = 1e9;
    for (const AttachmentModel& picture : std::as_const(pictures)) {
        smallestPickedMegabytes = std::min(smallestPickedMegabytes, double(picture.size) / kMegabyte);
    }

    LocalGateway gateway;
    gateway.setCompletionHandler([](const QJsonObject&) {
        return ScriptedReply::json(
            LocalGateway::imageCompletion(QString(), {LocalGateway::tinyPngDataUrl()}));
    });
    HomeCubit::Services services;
    services.gateway = std::make_shared<OpenRouterService>(gateway_test::settingsFor(gateway));
    services.clock = &Clock::system();
    HomeCubit cubit(std::move(services));
    QStringList variations;
    for (int i = 1; i <= kRequests; ++i) {
        variations.append(QStringLiteral("Variation prompt %1").arg(i));
    }

    double peakAboveIdle = 0;
    double largestRequestPictures = 0;
    bool everyPictureArrived = true;
    for (auto _ : state) {
        malloc_trim(0);
        resetPeakMemory();
        const qint64 idle = statusKilobytes("VmRSS:");
        QCoro::waitFor(cubit.processSceneGenerationBatch(variations, pictures));
        peakAboveIdle = std::max(peakAboveIdle, double(statusKilobytes("VmHWM:") - idle) / 1024.0);
        const QList<QJsonObject> bodies = gateway.completionBodies();
        everyPictureArrived = everyPictureArrived && bodies.size() == kRequests;
        for (const QJsonObject& body : bodies) {
            const QJsonArray parts =
                body.value(u"messages").toArray().first().toObject().value(u"content").toArray();
            qsizetype pictureBytes = 0;
            int pictureCount = 0;
            for (const QJsonValue& part : parts) {
                const QString url = part.toObject().value(u"image_url").toObject().value(u"url").toString();
                pictureBytes += url.size();
                pictureCount += url.isEmpty() ? 0 : 1;
            }
            everyPictureArrived = everyPictureArrived && pictureCount == pictures.size();
            largestRequestPictures = std::max(largestRequestPictures, double(pictureBytes) / kMegabyte);
        }
    }
    if (!everyPictureArrived) {
        state.SkipWithError("a request reached the gateway without every picture");
        return;
    }
    state.counters["smallest_picture_MB"] = smallestPickedMegabytes;
    state.counters["peak_above_idle_MB"] = peakAboveIdle;
    state.counters["request_pictures_MB"] = largestRequestPictures;
}
BENCHMARK(imageBatchMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
