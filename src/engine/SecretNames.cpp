/*
 * Decides whether a name names a secret. nameParts turns both the name and each secret word into a
 * list of case-folded parts, and isSecret looks for any secret word's parts as a contiguous run in
 * the name's parts. A several-part word such as "api key" therefore matches "ApiKey", "api_key"
 * and "API-KEY", while "key" alone matches nothing.
 */
#include "engine/SecretNames.h"

#include <QStringList>

#include <iterator>
#include <vector>

namespace SecretNames {

namespace {

// A name's parts, each case-folded, compatibility forms (full-width letters) and accents gone.
QStringList nameParts(const QString& name)
{
    QString plain;
    // NFKD splits accented letters into a base letter plus a mark and maps full-width forms to
    // plain ones; dropping the non-spacing marks then turns "lösenord" into "losenord".
    for (const QChar c : name.normalized(QString::NormalizationForm_KD))
        if (c.category() != QChar::Mark_NonSpacing)
            plain += c;
    QStringList parts;
    QString part;
    const auto endPart = [&parts, &part] {
        if (!part.isEmpty())
            parts << part.toCaseFolded();
        part.clear();
    };
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (!c.isLetter()) {
            endPart();
            continue;
        }
        const bool lowerBefore = i > 0 && plain.at(i - 1).isLower();
        const bool lowerAfter = i + 1 < plain.size() && plain.at(i + 1).isLower();
        const bool upperBefore = i > 0 && plain.at(i - 1).isUpper();
        // An upper-case letter starts a new part after a lower-case one ("DbPassword" becomes
        // db|password), or when it is the last capital of a run and a lower-case letter follows
        // ("PINCode" becomes pin|code).
        if (c.isUpper() && (lowerBefore || (upperBefore && lowerAfter)))
            endPart();
        part += c;
    }
    endPart();
    return parts;
}

} // namespace

bool isSecret(const QString& name)
{
    // The secret words are split once, on the first call.
    static const std::vector<QStringList> words = [] {
        std::vector<QStringList> all;
        for (const char16_t* word : kSecretWords)
            all.push_back(nameParts(QString::fromUtf16(word)));
        return all;
    }();
    const QStringList parts = nameParts(name);
    for (const QStringList& word : words)
        for (qsizetype at = 0; at + word.size() <= parts.size(); ++at)
            if (parts.mid(at, word.size()) == word)
                return true;
    return false;
}

} // namespace SecretNames
