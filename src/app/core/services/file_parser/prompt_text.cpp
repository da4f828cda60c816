/*
 * Collects text up to a fixed number of characters and remembers when something did not fit. After
 * a cut it takes only empty text until truncate clears the mark; append turns the refusal into a
 * thrown Cut, while appendWithinBudget leaves it to the caller to go on or to call stopWhenCut.
 * take must come last, as it adds the closing line beyond the budget and moves the text out.
 */
#include "core/services/file_parser/prompt_text.h"

#include "core/services/file_parser/file_parser_limits.h"
#include "core/services/file_parser/parse_guard.h"

namespace {

// Characters of what the cut line names as left out, whatever names it holds: the line then stays well
// within kMaxReplyTextChars.
constexpr qsizetype kMaxLeftOutChars = 512;

}  // namespace

PromptText::PromptText(ParseGuard& guard)
    : m_guard(guard), m_leftOut(QStringLiteral("the rest of the file")) {}

void PromptText::append(QStringView text) {
    if (!appendWithinBudget(text)) {
        throw Cut{};
    }
}

bool PromptText::appendWithinBudget(QStringView text) {
    m_guard.checkTime();
    if (m_cut) {
        return text.isEmpty();
    }
    const qsizetype room = FileParserLimits::kMaxTextChars - m_text.size();
    if (text.size() <= room) {
        m_text += text;
        return true;
    }
    qsizetype kept = room;
    // A high surrogate at the end would lose its partner, so it is dropped as well.
    if (kept > 0 && text[kept - 1].isHighSurrogate()) {
        --kept;
    }
    m_text += text.first(kept);
    m_cut = true;
    return false;
}

void PromptText::stopWhenCut() const {
    if (m_cut) {
        throw Cut{};
    }
}

void PromptText::truncate(qsizetype size) {
    m_text.truncate(size);
    m_cut = false;
}

QString PromptText::take() {
    if (m_cut) {
        if (!m_text.isEmpty() && !m_text.endsWith(u'\n')) {
            m_text += u'\n';
        }
        if (m_leftOut.size() > kMaxLeftOutChars) {
            // A 600-character name keeps its first 256 and last 256 characters around the
            // ellipsis, one fewer on a side that would split a surrogate pair.
            const qsizetype half = kMaxLeftOutChars / 2;
            const qsizetype headEnd = m_leftOut[half - 1].isHighSurrogate() ? half - 1 : half;
            const qsizetype tailStart = m_leftOut[m_leftOut.size() - half].isLowSurrogate()
                                            ? m_leftOut.size() - half + 1
                                            : m_leftOut.size() - half;
            m_leftOut = m_leftOut.first(headEnd) + u'…' + m_leftOut.sliced(tailStart);
        }
        m_text += QStringLiteral("[Cut: the text reached its limit of %1 characters; %2 was left out.]\n")
                      .arg(FileParserLimits::kMaxTextChars)
                      .arg(m_leftOut);
    }
    return std::move(m_text);
}
