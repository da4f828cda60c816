// Checks the text tables against the rules every translation follows: complete tables, the
// parameters of each message, the binding message forms and the keys that keep one text.

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_pt.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Finds the position of a key in keyNames(), the same index that pattern() takes. The names are C
// strings, so qstrcmp compares their characters, where == would compare addresses. An unknown key
// records a failure and still returns 0, so the caller goes on with the text of the first key
// while the test is already marked as failed. ADD_FAILURE is used because the fatal gtest macros
// cannot stand in a function that returns a value.
int keyIndex(const char* key) {
    const auto& names = AppLocalizationsTexts::keyNames();
    const auto found =
        std::find_if(names.begin(), names.end(), [key](const char* name) { return qstrcmp(name, key) == 0; });
    if (found == names.end()) {
        ADD_FAILURE() << "no key " << key;
        return 0;
    }
    return static_cast<int>(found - names.begin());
}

// Gives the raw pattern with its marks, such as "{count} fonts", not a formed message. Comparing
// patterns shows both the wording and the place of each parameter.
QString textOf(const AppLocalizations& table, const char* key) {
    return table.pattern(keyIndex(key)).toString();
}

// Collects the parameter names of a pattern as a set, so their order and repetition do not count:
// a translation may move {fileName} to the front, as Hindi, Japanese and Korean do, and still
// match the English text.
QSet<QString> parametersOf(QStringView pattern) {
    QSet<QString> names;
    // The parse result is held in a local because the loop walks what value() gives out of it.
    const auto pieces = MessagePattern::parse(pattern);
    for (const MessagePattern::Piece& piece : pieces.value()) {
        if (piece.isParameter) {
            names.insert(piece.text);
        }
    }
    return names;
}

// Names each run after its locale, for example "pt_BR". gtest accepts just letters, digits and
// underscores here and needs the names to be unique, so a locale string with a hyphen would not
// do.
std::string localeName(const testing::TestParamInfo<AppLocale>& info) {
    return info.param.toString().toStdString();
}

// Runs each TEST_P below once per locale. gtest sets the parameter before it builds the fixture,
// which is why GetParam() may already be used in a member initializer.
class EveryTable : public testing::TestWithParam<AppLocale> {
protected:
    // Looked up through the same function that the other tests use, so a locale that resolves to
    // the wrong table shows up in the checks below as well.
    std::unique_ptr<AppLocalizations> table = lookupAppLocalizations(GetParam());
    AppLocalizationsEn english;
};

// Walks the whole key range by index and holds each text against the English one with the same
// index. English is in the run too when it is a supported locale, and is then compared with
// itself.
TEST_P(EveryTable, HoldsEveryKeyWithTheParametersOfTheEnglishText) {
    for (int i = 0; i < AppLocalizationsTexts::kKeyCount; ++i) {
        const char* key = AppLocalizationsTexts::keyNames()[i];
        // An empty text ends the run for this locale at once, while a parameter mismatch further
        // down is recorded and the loop goes on to report the others.
        ASSERT_FALSE(table->pattern(i).isEmpty()) << key;
        QSet<QString> expected = parametersOf(english.pattern(i));
        // The word count shows the character count only in English and Arabic.
        if (qstrcmp(key, "editorWordCount") == 0 && GetParam().languageCode() != u"ar" &&
            GetParam().languageCode() != u"en") {
            // The English pattern gives {words, chars}. German has "{words} Wörter", so "chars"
            // must leave the expected set, or the comparison would ask for a parameter that the
            // translation leaves out on purpose.
            expected.remove(u"chars"_s);
        }
        // Sets are compared for equality, so a lost parameter fails, and so does a misspelt or
        // additional one.
        EXPECT_EQ(parametersOf(table->pattern(i)), expected)
            << key << ": " << table->pattern(i).toString().toStdString();
    }
}

// The first three texts are the same in each language, and the set sharedByAll further down names
// the same keys. A text that stops being shared has to change in both places.
TEST_P(EveryTable, KeepsTheTextsSharedByAllLanguages) {
    EXPECT_EQ(table->language(), u"Language"_s);
    EXPECT_EQ(table->loadingWhisperModel(), u"Loading Whisper Model..."_s);
    EXPECT_EQ(table->detailHuggingFace(), u"HF"_s);
    EXPECT_EQ(table->topP(), GetParam().languageCode() == u"ja" ? u"トップP"_s : u"Top P"_s);
    // Languages that write the slug label in their own script. The lookup goes by language code,
    // so regional variants share an entry, and a language without an entry must show "Slug".
    const std::map<QString, QString> localSlugs{
        {u"el"_s, u"Συντομογραφία"_s}, {u"hi"_s, u"स्लग"_s}, {u"ja"_s, u"スラッグ"_s}, {u"ko"_s, u"슬러그"_s}};
    const auto slug = localSlugs.find(GetParam().languageCode());
    EXPECT_EQ(table->detailSlug(), slug == localSlugs.end() ? u"Slug"_s : slug->second);
}

// The two keys of a pair are separate entries in the tables, so nothing but this test keeps their
// texts equal when one of them is edited.
TEST_P(EveryTable, GivesPairedKeysOneText) {
    const std::vector<std::pair<const char*, const char*>> pairs{
        {"expandInput", "showcaseExpandInput"},
        {"clearInput", "showcaseClearInput"},
        {"writeTitle", "write"},
        {"cancelButton", "cancel"},
        {"addPersonToScene", "addPersonToSceneTitle"},
        {"changeFacialExpressionTitle", "changeFacialExpression"},
        {"editIllustrationsTitle", "editIllustrations"},
        {"removeObjectsTitle", "removeObjects"},
    };
    for (const auto& [first, second] : pairs) {
        EXPECT_EQ(textOf(*table, first), textOf(*table, second)) << first << " / " << second;
    }
    // Chinese has two wordings for the creation date, one for each key. In the other languages
    // both keys must give the same text, so changing one without the other fails here.
    if (GetParam().languageCode() == u"zh") {
        EXPECT_EQ(table->detailCreated(), u"创建时间"_s);
        EXPECT_EQ(table->createdLabel(), u"创建于"_s);
    } else {
        EXPECT_EQ(table->detailCreated(), table->createdLabel());
    }
}

// The colon has to be the full-width one in Chinese and the ASCII one elsewhere. French may put a
// space before it, since just the end of the text is compared.
TEST_P(EveryTable, EndsTheImprovePromptWithAColonAndAnEmptyLine) {
    const QString colon = GetParam().languageCode() == u"zh" ? u"："_s : u":"_s;
    EXPECT_TRUE(table->improveWritingPrompt().endsWith(colon + u"\n\n"_s))
        << table->improveWritingPrompt().toStdString();
    // The ending already holds two line breaks, so a count of exactly two means that there is none
    // earlier in the prompt.
    EXPECT_EQ(table->improveWritingPrompt().count(u'\n'), 2);
}

TEST_P(EveryTable, UsesOneWordingForEveryCount) {
    // No table has plural forms: only the digits change between counts, in the languages whose
    // grammar would choose other forms for 1, 2, 5 or 21 as much as in the others.
    const auto shape = [](QString text, int count) { return text.replace(QString::number(count), u"#"_s); };
    // Each count is replaced by "#" and the result compared with that for 3: "21 sources" and "3
    // sources" both become "# sources". The character count is 9999 because it shares no digit
    // with the counts tried. With a number such as 120, the replacement for 1 or 2 would also
    // change the character count and the shapes would differ.
    for (const int count : {0, 1, 2, 5, 21}) {
        EXPECT_EQ(shape(table->sourcesFound(count), count), shape(table->sourcesFound(3), 3)) << count;
        // daysAgo takes its number as text, unlike the other two messages, so the count is
        // converted first.
        EXPECT_EQ(shape(table->daysAgo(QString::number(count)), count), shape(table->daysAgo(u"3"_s), 3))
            << count;
        EXPECT_EQ(shape(table->editorWordCount(count, 9999), count),
                  shape(table->editorWordCount(3, 9999), 3))
            << count;
    }
}

// Takes the locales from supportedLocales(), so a new one is tested here without further work. It
// does need a row in kEnglishKept below, unless its language is English.
INSTANTIATE_TEST_SUITE_P(Locales, EveryTable, testing::ValuesIn(AppLocale::supportedLocales()), localeName);

// The keys whose text each table keeps in English, besides the three that every table shares.
const std::map<QString, QStringList> kEnglishKept{
    {"ar", {"detailSlug", "topP"}},
    {"ca",
     {"detailContext", "detailSlug", "error", "errorMessage", "legal", "modelA", "modelB", "tokens", "topP"}},
    {"de",
     {"bioLabel", "detailModeration", "detailSlug", "detailTokenizer", "info", "linkUrl", "nameLabel",
      "prompts", "reportReasonSpam", "topP"}},
    {"el", {"reportReasonSpam", "tokens", "topP"}},
    {"fr",
     {"menu", "bioLabel", "detailPriceImage", "detailSlug", "expressionPose", "info", "messagesLabel",
      "prompts", "publicKey", "reportReasonSpam", "sourcesFound", "topP"}},
    {"he", {"detailSlug", "topP"}},
    {"hi", {"topP"}},
    {"id",
     {"menu", "bioLabel", "detailPriceInput", "detailPriceOutput", "detailSlug", "detailTokenizer", "info",
      "modelA", "modelB", "reportReasonSpam", "topP"}},
    {"it",
     {"menu", "account", "bioLabel", "detailOff", "detailOn", "detailPriceInput", "detailPriceOutput",
      "detailSlug", "detailTokenizer", "home", "info", "linkUrl", "reportReasonSpam", "topP"}},
    {"ja", {}},
    {"ko", {"topP"}},
    {"nl",
     {"menu", "account", "bioLabel", "detailContext", "detailParametersTitle", "detailSlug",
      "detailTokenizer", "home", "info", "linkUrl", "modelA", "modelB", "prompts", "reportReasonSpam",
      "tokens", "topP"}},
    {"pt", {"menu", "bioLabel", "detailSlug", "legal", "linkUrl", "prompts", "reportReasonSpam", "topP"}},
    {"pt_BR", {"menu", "bioLabel", "detailSlug", "legal", "linkUrl", "prompts", "reportReasonSpam", "topP"}},
    {"pt_PT", {"menu", "bioLabel", "detailSlug", "legal", "linkUrl", "prompts", "reportReasonSpam", "topP"}},
    {"ru", {"detailSlug", "frequencyPenalty", "presencePenalty", "topP"}},
    {"uk", {"detailSlug", "frequencyPenalty", "presencePenalty", "topP"}},
    {"zh", {"detailSlug", "topP"}},
};

// Works in both directions. A text that equals the English one without being listed fails as a
// missing translation, and a listed text that has since been translated fails as an outdated row.
// French lists sourcesFound, for example, because "{count} sources" reads the same in both
// languages.
TEST(Translations, KeepTheEnglishTextExactlyWhereTheyShould) {
    const AppLocalizationsEn english;
    // These texts equal the English ones in each table, so they are left out here instead of being
    // repeated in each row of kEnglishKept.
    const QSet<QString> sharedByAll{u"language"_s, u"loadingWhisperModel"_s, u"detailHuggingFace"_s};
    for (const AppLocale& locale : AppLocale::supportedLocales()) {
        // English would match itself on each key and has no row in the map.
        if (locale.languageCode() == u"en") {
            continue;
        }
        const auto table = lookupAppLocalizations(locale);
        QStringList kept;
        for (int i = 0; i < AppLocalizationsTexts::kKeyCount; ++i) {
            const QString key = QString::fromLatin1(AppLocalizationsTexts::keyNames()[i]);
            // Compares the patterns, marks included, so a message counts as kept in English only
            // if its parameters stand in the same places too.
            if (table->pattern(i) == english.pattern(i) && !sharedByAll.contains(key)) {
                kept.append(key);
            }
        }
        // at() throws for a supported locale without a row, so a new locale cannot pass unnoticed.
        // The row is copied because the map is const and the list is sorted next.
        QStringList expected = kEnglishKept.at(locale.toString());
        // The comparison of lists depends on order. The collected keys come in table order and the
        // rows are written by hand, some with "menu" in front, so both are sorted first.
        expected.sort();
        kept.sort();
        EXPECT_EQ(kept, expected) << locale.toString().toStdString();
    }
}

// One language with its expected patterns. A pattern is tied to its key by position alone, so the
// order within a row matters.
struct MessageForms {
    const char* language;
    std::vector<QString> patterns;  // errorMessage … editorWordCount, as in kMessageKeys
};

// The keys that the rows below follow, position by position. A key added or moved here needs the
// same change in each row: the test indexes the patterns without a bounds check, so a row must not
// be shorter than this list.
const std::vector<const char*> kMessageKeys{
    "errorMessage",   "failedToUploadImage", "linkUrl", "sharePostMessage", "currentStep",
    "attachmentName", "attachmentOpening",   "daysAgo", "sourcesFound",     "editorWordCount"};

// Raw patterns, with the marks as the tables hold them. Spacing and punctuation are part of what
// is checked: French has a space before the colon, Chinese has a full-width colon and no space
// after it, and Japanese sets a space after {fileName}. English and the regional Portuguese tables
// have no row; they have tests of their own further down.
const std::vector<MessageForms> kMessageForms{
    {"ar",
     {u"خطأ: {reason}"_s, u"فشل تحميل الصورة: {reason}"_s, u"رابط: {url}"_s, u"تحقق من هذا المنشور: {link}"_s,
      u"الحالي: {step}"_s, u"مرفق: {fileName}"_s, u"جارٍ الفتح {fileName}"_s, u"{days} أيام مضت"_s,
      u"{count} مصادر"_s, u"{words} كلمات • {chars} أحرف"_s}},
    {"ca",
     {u"Error: {reason}"_s, u"Error en carregar imatge: {reason}"_s, u"Enllaç: {url}"_s,
      u"Fes un cop d'ull: {link}"_s, u"Actual: {step}"_s, u"Adjunt: {fileName}"_s, u"Obrint {fileName}"_s,
      u"fa {days} dies"_s, u"{count} fonts"_s, u"{words} paraules"_s}},
    {"de",
     {u"Fehler: {reason}"_s, u"Bild-Upload fehlgeschlagen: {reason}"_s, u"Link: {url}"_s,
      u"Schau dir das an: {link}"_s, u"Aktuell: {step}"_s, u"Anhang: {fileName}"_s, u"Öffnen {fileName}"_s,
      u"vor {days} Tagen"_s, u"{count} Quellen"_s, u"{words} Wörter"_s}},
    {"el",
     {u"Σφάλμα: {reason}"_s, u"Αποτυχία μεταφόρτωσης εικόνας: {reason}"_s, u"Σύνδεσμος: {url}"_s,
      u"Δείτε αυτό: {link}"_s, u"Τρέχον: {step}"_s, u"Συνημμένο: {fileName}"_s, u"Άνοιγμα {fileName}"_s,
      u"πριν {days} μέρες"_s, u"{count} πηγές"_s, u"{words} λέξεις"_s}},
    {"fr",
     {u"Erreur : {reason}"_s, u"Échec du téléchargement de l'image : {reason}"_s, u"Lien : {url}"_s,
      u"Regardez ça : {link}"_s, u"Actuel : {step}"_s, u"Pièce jointe : {fileName}"_s,
      u"Ouverture de {fileName}"_s, u"il y a {days} jours"_s, u"{count} sources"_s, u"{words} mots"_s}},
    {"he",
     {u"שגיאה: {reason}"_s, u"העלאת התמונה נכשלה: {reason}"_s, u"קישור: {url}"_s, u"בדוק את זה: {link}"_s,
      u"נוכחי: {step}"_s, u"קובץ מצורף: {fileName}"_s, u"פותח {fileName}"_s, u"לפני {days} ימים"_s,
      u"{count} מקורות"_s, u"{words} מילים"_s}},
    {"hi",
     {u"त्रुटि: {reason}"_s, u"छवि अपलोड करने में विफल: {reason}"_s, u"लिंक: {url}"_s, u"इसे देखें: {link}"_s,
      u"वर्तमान: {step}"_s, u"संलग्नक: {fileName}"_s, u"{fileName} खुल रहा है"_s, u"{days} दिन पहले"_s,
      u"{count} स्रोत"_s, u"{words} शब्द"_s}},
    {"id",
     {u"Kesalahan: {reason}"_s, u"Gagal mengunggah gambar: {reason}"_s, u"Tautan: {url}"_s,
      u"Lihat ini: {link}"_s, u"Saat ini: {step}"_s, u"Lampiran: {fileName}"_s, u"Membuka {fileName}"_s,
      u"{days} hari lalu"_s, u"{count} sumber"_s, u"{words} kata"_s}},
    {"it",
     {u"Errore: {reason}"_s, u"Impossibile caricare immagine: {reason}"_s, u"Link: {url}"_s,
      u"Guarda questo: {link}"_s, u"Attuale: {step}"_s, u"Allegato: {fileName}"_s, u"Apertura {fileName}"_s,
      u"{days} giorni fa"_s, u"{count} fonti"_s, u"{words} parole"_s}},
    {"ja",
     {u"エラー: {reason}"_s, u"画像のアップロードに失敗しました: {reason}"_s, u"リンク: {url}"_s,
      u"これをチェック: {link}"_s, u"現在: {step}"_s, u"添付ファイル: {fileName}"_s,
      u"{fileName} を開いています"_s, u"{days} 日前"_s, u"{count} 件のソース"_s, u"{words} 単語"_s}},
    {"ko",
     {u"오류: {reason}"_s, u"이미지 업로드 실패: {reason}"_s, u"링크: {url}"_s, u"이것 좀 보세요: {link}"_s,
      u"현재: {step}"_s, u"첨부 파일: {fileName}"_s, u"{fileName} 여는 중"_s, u"{days}일 전"_s,
      u"{count}개 출처"_s, u"{words} 단어"_s}},
    {"nl",
     {u"Fout: {reason}"_s, u"Uploaden afbeelding mislukt: {reason}"_s, u"Link: {url}"_s,
      u"Bekijk dit: {link}"_s, u"Huidig: {step}"_s, u"Bijlage: {fileName}"_s, u"Openen {fileName}"_s,
      u"{days} dagen geleden"_s, u"{count} bronnen"_s, u"{words} woorden"_s}},
    {"pt",
     {u"Erro: {reason}"_s, u"Falha ao carregar imagem: {reason}"_s, u"Link: {url}"_s,
      u"Confira isso: {link}"_s, u"Atual: {step}"_s, u"Anexo: {fileName}"_s, u"Abrindo {fileName}"_s,
      u"{days} dias atrás"_s, u"{count} fontes"_s, u"{words} palavras"_s}},
    {"ru",
     {u"Ошибка: {reason}"_s, u"Не удалось загрузить изображение: {reason}"_s, u"Ссылка: {url}"_s,
      u"Посмотрите это: {link}"_s, u"Текущий шаг: {step}"_s, u"Вложение: {fileName}"_s,
      u"Открытие {fileName}"_s, u"{days} дней назад"_s, u"{count} источников"_s, u"{words} слов"_s}},
    {"uk",
     {u"Помилка: {reason}"_s, u"Не вдалося завантажити зображення: {reason}"_s, u"Посилання: {url}"_s,
      u"Подивіться це: {link}"_s, u"Поточний крок: {step}"_s, u"Вкладення: {fileName}"_s,
      u"Відкриття {fileName}"_s, u"{days} днів тому"_s, u"{count} джерел"_s, u"{words} слів"_s}},
    {"zh",
     {u"错误：{reason}"_s, u"上传图片失败：{reason}"_s, u"链接：{url}"_s, u"看看这个：{link}"_s,
      u"当前：{step}"_s, u"附件：{fileName}"_s, u"打开 {fileName}"_s, u"{days}天前"_s, u"{count} 个来源"_s,
      u"{words} 字"_s}},
};

// Compares each pattern exactly, so a changed space, colon or position of a mark fails, which the
// parameter check in EveryTable would let through.
TEST(Translations, FormTheirMessagesAsGiven) {
    for (const MessageForms& forms : kMessageForms) {
        const auto table = lookupAppLocalizations(AppLocale(QString::fromLatin1(forms.language)));
        for (std::size_t i = 0; i < kMessageKeys.size(); ++i) {
            EXPECT_EQ(textOf(*table, kMessageKeys[i]), forms.patterns[i])
                << forms.language << " " << kMessageKeys[i];
        }
        // The attachment error reads like the table's error message, except in Arabic.
        const QString loadingError = table->attachmentErrorLoading(u"x"_s);
        EXPECT_EQ(loadingError,
                  qstrcmp(forms.language, "ar") == 0 ? u"خطأ في التحميل: x"_s : table->errorMessage(u"x"_s))
            << forms.language;
    }
}

// The search text is empty, so the quotation marks stand side by side and the expected strings
// show exactly where each language puts them: at the front in Hindi, Japanese and Korean, at the
// end in the others. Hebrew uses single marks instead of double ones.
TEST(Translations, QuoteTheSearchedTextAsEachLanguageDoes) {
    const std::map<QString, QString> expected{
        {u"en"_s, u"No chats found matching \"\""_s},
        {u"ar"_s, u"لا توجد محادثات تطابق \"\""_s},
        {u"ca"_s, u"No s'ha trobat: \"\""_s},
        {u"de"_s, u"Keine Übereinstimmung mit \"\""_s},
        {u"el"_s, u"Δεν βρέθηκαν αποτελέσματα για \"\""_s},
        {u"fr"_s, u"Aucun résultat pour \"\""_s},
        {u"id"_s, u"Tidak ada obrolan yang cocok dengan \"\""_s},
        {u"it"_s, u"Nessuna chat corrisponde a \"\""_s},
        {u"nl"_s, u"Geen resultaten voor \"\""_s},
        {u"pt"_s, u"Nenhum chat correspondente a \"\""_s},
        {u"ru"_s, u"Нет чатов, соответствующих \"\""_s},
        {u"uk"_s, u"Немає чатів, що відповідають \"\""_s},
        {u"zh"_s, u"找不到匹配 \"\""_s},
        {u"he"_s, u"לא נמצאה התאמה ל-''"_s},
        {u"hi"_s, u"\"\" से मेल खाने वाला कोई चैट नहीं मिला"_s},
        {u"ja"_s, u"\"\" に一致するチャットは見つかりませんでした"_s},
        {u"ko"_s, u"\"\"와(과) 일치하는 채팅 없음"_s},
    };
    for (const auto& [language, text] : expected) {
        EXPECT_EQ(lookupAppLocalizations(AppLocale(language))->noChatsFoundMatching(QString()), text)
            << language.toStdString();
    }
    // European Portuguese says "conversa" where the plain Portuguese text has "chat". It is
    // checked apart because the map above is keyed by bare language codes.
    EXPECT_EQ(AppLocalizationsPtPt().noChatsFoundMatching(u"x"_s),
              u"Nenhuma conversa correspondente a \"x\""_s);
}

// Splits the languages in two groups: those that spell the confirmation words in capitals, given
// here letter by letter, and those whose confirmation words are the ordinary cancel and delete
// texts. A language that changes its habit has to move from one group to the other.
TEST(Translations, WriteTheConfirmationWordsInTheirLanguagesCase) {
    struct Case {
        const char* language;
        QString cancelAction;
        QString deleteAction;
    };
    for (const Case& c :
         {Case{"ca", u"CANCEL·LAR"_s, u"SUPRIMIR"_s}, Case{"de", u"ABBRECHEN"_s, u"LÖSCHEN"_s},
          Case{"el", u"ΑΚΥΡΩΣΗ"_s, u"ΔΙΑΓΡΑΦΗ"_s}, Case{"fr", u"ANNULER"_s, u"SUPPRIMER"_s},
          Case{"nl", u"ANNULEREN"_s, u"VERWIJDEREN"_s}}) {
        const auto table = lookupAppLocalizations(AppLocale(QString::fromLatin1(c.language)));
        EXPECT_EQ(table->cancelAction(), c.cancelAction) << c.language;
        EXPECT_EQ(table->deleteAction(), c.deleteAction) << c.language;
    }
    // Compares against the table's own texts instead of fixed words, so rewording cancel in one of
    // these languages fails unless cancelAction follows. The name delete_ ends in an underscore
    // because delete is a C++ keyword.
    for (const char* language : {"ar", "he", "hi", "id", "it", "ja", "ko", "pt", "ru", "uk", "zh"}) {
        const auto table = lookupAppLocalizations(AppLocale(QString::fromLatin1(language)));
        EXPECT_EQ(table->cancelAction(), table->cancel()) << language;
        EXPECT_EQ(table->deleteAction(), table->delete_()) << language;
    }
    // The case of the first letter is the point here: the first five languages write the word in
    // lower case, while German, Italian, Portuguese and Russian start it with a capital. Languages
    // that are not in the map are not checked for this text.
    const std::map<QString, QString> continueTexts{
        {u"en"_s, u"continue"_s},  {u"ca"_s, u"continuar"_s}, {u"el"_s, u"συνέχεια"_s},
        {u"fr"_s, u"continuer"_s}, {u"nl"_s, u"doorgaan"_s},  {u"de"_s, u"Weiter"_s},
        {u"it"_s, u"Continua"_s},  {u"pt"_s, u"Continuar"_s}, {u"ru"_s, u"Продолжить"_s}};
    for (const auto& [language, text] : continueTexts) {
        EXPECT_EQ(lookupAppLocalizations(AppLocale(language))->onboardingContinue(), text)
            << language.toStdString();
    }
}

// Brazilian Portuguese must equal the plain Portuguese table key by key. European Portuguese is
// measured by the number of texts that differ, so no list of its keys has to be kept here.
TEST(PortugueseVariants, DifferOnlyWhereEuropeanPortugueseHasItsOwnWords) {
    const AppLocalizationsPt portuguese;
    const AppLocalizationsPtBr brazilian;
    const AppLocalizationsPtPt european;
    int differing = 0;
    for (int i = 0; i < AppLocalizationsTexts::kKeyCount; ++i) {
        EXPECT_EQ(brazilian.pattern(i), portuguese.pattern(i)) << AppLocalizationsTexts::keyNames()[i];
        differing += european.pattern(i) != portuguese.pattern(i) ? 1 : 0;
    }
    // The sum is 55 + 10 + 4 = 69. The count moves when a European text becomes equal to the plain
    // one or departs from it. Rewording a text that differs already leaves it at 69, so such a
    // change is not noticed here.
    EXPECT_EQ(differing, 69) << "55, the 10 texts of the keyring page and 4 names for screen readers";
    EXPECT_EQ(european.saveButton(), u"Guardar"_s);
    EXPECT_EQ(european.sharePostMessage(u"L"_s), u"Confira isto: L"_s);
    // The list type is written out because the three pointers have different classes, and a plain
    // braced list could not deduce one common type from them.
    for (const AppLocalizations* table :
         std::initializer_list<const AppLocalizations*>{&portuguese, &brazilian, &european}) {
        EXPECT_EQ(table->orPasteImage(), u"ou cole a imagem aqui"_s);
    }
}

// Fixes what the messages do with awkward input: 1 keeps the wording of the larger counts, an
// empty argument leaves the space after the colon in place, and 1200 is written without a
// thousands separator.
TEST(EnglishTexts, FormMessagesWithoutPluralsOrTrimming) {
    const AppLocalizationsEn english;
    EXPECT_EQ(english.sourcesFound(1), u"1 sources"_s);
    EXPECT_EQ(english.currentStep(QString()), u"Current: "_s);
    EXPECT_EQ(english.daysAgo(u"1"_s), u"1 days ago"_s);
    EXPECT_EQ(english.editorWordCount(1, 1), u"1 words • 1 chars"_s);
    EXPECT_EQ(english.editorWordCount(1200, 7), u"1200 words • 7 chars"_s);
    EXPECT_EQ(english.linkUrl(QString()), u"Link: "_s);
    // An argument that looks like a mark is put in as it stands and not taken for a parameter in
    // turn, so braces in an error text reach the user unchanged.
    EXPECT_EQ(english.errorMessage(u"{not a mark}"_s), u"Error: {not a mark}"_s);
    // U+2B50 is the star and U+FE0F asks for its emoji form. The second character is invisible in
    // most editors, so both are written as escapes.
    EXPECT_EQ(english.imageMenu(), u"\u2B50\uFE0F Image Menu"_s);
    EXPECT_EQ(english.onboardingContinue(), u"continue"_s);
    EXPECT_EQ(english.cancelAction(), u"CANCEL"_s);
    EXPECT_EQ(english.improveWritingPrompt(), u"Please improve the writing of the following text:\n\n"_s);
    // The sum is 329 + 10 + 9 = 348. Adding or removing a key means changing this number, a
    // reminder that the tables and the lists in these tests may need the same change.
    EXPECT_EQ(AppLocalizationsTexts::kKeyCount, 348)
        << "329, the 10 texts of the keyring page and 9 names for screen readers";
}

// Takes formed messages through the lookup, where the earlier tests look at patterns. Of the 800
// characters nothing appears in German and Chinese, while Arabic shows both numbers. A count of 1
// keeps the many-form, as in "vor 1 Tagen".
TEST(Translations, FormTheEditorCountsAndDaysAsTheirLanguagesDo) {
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"de"))->editorWordCount(120, 800), u"120 Wörter"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"zh"))->editorWordCount(120, 800), u"120 字"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"ar"))->editorWordCount(120, 800), u"120 كلمات • 800 أحرف"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"de"))->daysAgo(u"1"_s), u"vor 1 Tagen"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"ru"))->daysAgo(u"1"_s), u"1 дней назад"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"fr"))->sourcesFound(1), u"1 sources"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"zh"))->errorMessage(u"x"_s), u"错误：x"_s);
    EXPECT_EQ(lookupAppLocalizations(AppLocale(u"fr"))->errorMessage(u"x"_s), u"Erreur : x"_s);
}

}  // namespace
