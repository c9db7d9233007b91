#include "store/clsSchedule.h"

#include "core/QxError.h"

#include <utility>

// Find-and-replace over one field of every job, and the merged notice address list.

namespace {

const QString kIgnoreCaseFlag = QStringLiteral("N");

// Position of the first occurrence of search in text, without regard to case when asked.
int findIn(const QString& text, const QString& search, const QString& caseFlag)
{
    const Qt::CaseSensitivity cs = caseFlag == kIgnoreCaseFlag ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return text.indexOf(search, 0, cs);
}

void checkFieldNumber(int32_t field)
{
    if (field < 0 || field >= clsSchedule::kJobFieldCount)
        throw QxError::outOfRange();
}

} // namespace

int16_t clsSchedule::ChangePreview(int32_t field, const QString& search, const QString& caseFlag) const
{
    if (search.isEmpty())
        return 0;
    int16_t count = 0;
    for (int16_t row = 0; row < m_count; ++row) {
        checkFieldNumber(field);
        if (findIn(m_jobs[row][field], search, caseFlag) >= 0)
            ++count;
    }
    return count;
}

int16_t clsSchedule::ChangeBulk(int32_t field, const QString& search, const QString& replacement,
                                const QString& caseFlag)
{
    if (search.isEmpty())
        return 0;
    if (m_count > 0)
        checkFieldNumber(field);
    int16_t count = 0;
    for (int16_t row = 0; row < m_count; ++row) {
        jobsChanged();
        QString& text = m_jobs[row][field];
        const int at = findIn(text, search, caseFlag);
        if (at < 0)
            continue;
        // Only the first occurrence changes; the text around it keeps its own letters.
        text = text.left(at) + replacement + text.mid(at + search.size());
        ++count;
    }
    return count;
}

QStringList clsSchedule::NotifyEmailList() const
{
    QString merged;
    for (int16_t row = 0; row < m_count; ++row) {
        const JobRow& job = m_jobs[row];
        MergeAddressList(merged, job[kNotifyTo]);
        MergeAddressList(merged, job[kErrorTo]);
        MergeAddressList(merged, job[kMultiRunLineSuccessTo]);
        MergeAddressList(merged, job[kMultiRunLineErrorTo]);
    }
    return merged.isEmpty() ? QStringList() : merged.split(u';');
}

// Appends the whole addition when one of its addresses is not yet in the list. Addresses are
// compared whole (blanks around them aside), so "om@x" is not taken for part of "tom@x": a
// substring test would lose a real recipient, so this rule is kept on purpose. Empty parts (a
// trailing or doubled ";") are no addresses: they are neither looked for nor appended.
void clsSchedule::MergeAddressList(QString& list, const QString& addition)
{
    QStringList parts;
    for (const QString& part : addition.split(u';')) {
        if (!part.trimmed().isEmpty())
            parts.append(part);
    }
    if (parts.isEmpty())
        return;
    QStringList known;
    if (!list.isEmpty()) {
        for (const QString& address : list.split(u';'))
            known.append(address.trimmed());
    }
    for (const QString& part : std::as_const(parts)) {
        if (!known.contains(part.trimmed())) {
            const QString added = parts.join(u';');
            list = list.isEmpty() ? added : list + u';' + added;
            return;
        }
    }
}
