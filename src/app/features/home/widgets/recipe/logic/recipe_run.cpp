/*
 * Turns a filled recipe into one user message by walking its parts once, building the prompt and
 * the template text side by side and queueing the pictures held as bytes. The queue then goes to a
 * worker thread, which writes the files and encodes them as data URIs. The coroutine waits for
 * that and pairs both lists by index, so their order must stay the same. A failed write ends the
 * run with an exception before a message is built.
 */
#include "features/home/widgets/recipe/logic/recipe_run.h"

#include "platform/time/clock.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace {

// The execute right lets the owner enter the folder; read and write alone would not open the files
// in it.
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr char kPngMimeType[] = "image/png";

struct PictureFile {
    QString id;
    QString name;
    QString path;
    QByteArray bytes;
};

// On success entry i of the URIs belongs to picture i; on failure the list stops before the
// picture that failed.
struct WrittenPictures {
    QStringList dataUris;
    /// Empty when every file was written.
    QString failure;
};

// Writes the files, never over an existing one, and answers each picture's data URI.
WrittenPictures writePictureFiles(const QString& folder, const QList<PictureFile>& pictures) {
    WrittenPictures written;
    // mkpath also succeeds for an existing folder, whose rights are then set again.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnlyFolder)) {
        written.failure = QStringLiteral("Cannot create the folder for recipe pictures");
        return written;
    }
    for (const PictureFile& picture : pictures) {
        QFile file(picture.path);
        // Opening fails when the name is taken, a short write counts as a failure, and the flush
        // brings out errors still hidden by the file's buffer.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile) ||
            file.write(picture.bytes) != picture.bytes.size() || !file.flush()) {
            written.failure = QStringLiteral("Cannot write the recipe picture: ") + file.errorString();
            return written;
        }
        written.dataUris.append(QStringLiteral("data:") + QLatin1String(kPngMimeType) +
                                QStringLiteral(";base64,") + QLatin1String(picture.bytes.toBase64()));
    }
    return written;
}

QString uniqueSuffix() {
    return QUuid::createUuid().toString(QUuid::Id128).left(8);
}

}  // namespace

QString RecipeRun::colorHex(const QColor& color) {
    // Each channel is padded to two digits: red 255, green 10 and blue 0 give "#ff0a00", then
    // "#FF0A00". Alpha is left out.
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QChar(u'0'))
        .arg(color.green(), 2, 16, QChar(u'0'))
        .arg(color.blue(), 2, 16, QChar(u'0'))
        .toUpper();
}

// The recipe and the folder are copies that live in the coroutine across the wait; the clock is a
// reference used again afterwards, so it must outlive the task.
QCoro::Task<RecipeRun> RecipeRun::prepare(Recipe recipe, QString folder, const Clock& clock) {
    RecipeRun run;
    QList<PictureFile> pictures;
    const qint64 epochMs = clock.now().microsecondsSinceEpoch() / 1000;
    for (const RecipePart& part : std::as_const(recipe.parts)) {
        if (const auto* text = std::get_if<TextPart>(&part)) {
            run.prompt += text->text;
            run.templateText += text->text;
            continue;
        }
        const Ingredient& ingredient = std::get<IngredientPart>(part).ingredient;
        const QVariant& value = ingredient.value;
        // The label stands in when the slot has no value or, for colours and pictures, one of
        // another type.
        QString shown = ingredient.label;
        switch (ingredient.type) {
            case IngredientType::color:
                if (value.typeId() == QMetaType::QColor) {
                    shown = colorHex(value.value<QColor>());
                }
                break;
            case IngredientType::number:
            case IngredientType::text:
                if (!value.isNull()) {
                    shown = value.toString();
                }
                break;
            case IngredientType::image:
            case IngredientType::sketch:
                if (value.typeId() == QMetaType::QByteArray) {
                    // Two pictures of one millisecond each get a file of their own.
                    const QString stamp = QString::number(epochMs) + u'_' + uniqueSuffix();
                    const QString name = toString(ingredient.type) + u'_' + stamp + QStringLiteral(".png");
                    pictures.append(PictureFile{.id = toString(ingredient.type) + u'_' + stamp,
                                                .name = name,
                                                .path = folder + u'/' + name,
                                                .bytes = value.toByteArray()});
                    shown = u'[' + ingredient.label + u']';
                }
                break;
        }
        // The text "Paint " and a red colour slot give the prompt "Paint  #FF0000 ", with two
        // blanks in a row, and the template "Paint " plus one mark.
        run.prompt += u' ' + shown + u' ';
        run.templateText += QChar(Recipe::kIngredientMark);
    }

    // Without pictures the folder is not touched and no worker starts.
    if (pictures.isEmpty()) {
        run.message = OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, run.prompt);
        co_return run;
    }
    // The call copies its arguments, so `pictures` is still whole for the loop after the wait.
    QFuture<WrittenPictures> writing = QtConcurrent::run(writePictureFiles, folder, pictures);
    const WrittenPictures written = co_await writing;
    if (!written.failure.isEmpty()) {
        throw std::runtime_error(written.failure.toStdString());
    }
    QList<OpenRouterContentPart> content{OpenRouterTextContentModel{.text = run.prompt}};
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        const PictureFile& picture = pictures.at(index);
        AttachmentFileOptions options;
        // The id is the file name without ".png", so an attachment can be matched to its file.
        options.id = picture.id;
        AttachmentModel attachment = AttachmentModel::fromFile(
            picture.name, picture.path, picture.bytes.size(), QLatin1String(kPngMimeType), options, clock);
        run.attachments.append(std::move(attachment));
        content.append(OpenRouterImageContentModel{
            .imageUrl = OpenRouterImageUrlModel{.url = written.dataUris.at(index)}});
    }
    run.message = OpenRouterMessageModel::fromParts(OpenRouterMessageRoleEnum::user, std::move(content));
    co_return run;
}
