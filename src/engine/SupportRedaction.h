#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The copies of the program's own XML files that go to the support mailbox: every value that
// holds a secret left out. The program knows the shape of each of its files (the root, the
// records, the fields of each record); a field whose name names a secret (Connect9's rule) is
// emptied, so is the value of a report parameter whose name names one (the wider rule below), and every
// password a connection string holds in any form ODBC takes is masked, in a connection's fields also the
// secret of a logon "user/secret@database" and of a pgpass line "host:port:database:user:secret". A file of
// any other shape (another root, an unknown field, attributes, comments past its heading, a declared document
// type) is refused rather than guessed at.
namespace SupportRedaction {

// Words that, besides Connect9's, make a parameter's name a secret ("ApiKey", "AuthCode");
// Connect9's take in "DbPassword", "DbPw", "Passwort", "MotDePasse" and "Credentials".
inline constexpr auto kSecretNameWords = "key|auth|pswd";
// The same in other languages ("Kennwort", "Contraseña", "Пароль"), found anywhere in a name.
inline constexpr const char16_t* kSecretNameWordsAnywhere[] = {u"kennwort", u"contraseña", u"clave", u"парол",
                                                               u"密码",     u"密碼",       u"口令"};
// Short words that make a name a secret only as a whole part of it: "PinCode", "SIM_PIN", "mdp".
inline constexpr const char16_t* kSecretNameParts[] = {u"pin", u"otp", u"psk", u"mdp", u"pwd"};
// Whether the name names a secret. Names are compared without regard to letter case, accents,
// full-width forms or letters that look like Latin ones (Cyrillic "раss", "Passw0rd"); the name
// splits into parts at every character that is no letter and where a lower-case letter meets an
// upper-case one.
bool namesSecret(const QString& name);

// The file's text with its secrets left out; nothing when the text is not one of the program's
// files or a secret in it cannot be found for certain.
std::optional<QString> redactText(const QString& text);
// The same for a file's bytes, in every form the data-file reader reads; the copy keeps its form.
std::optional<QByteArray> redactFile(const QByteArray& bytes);

// A text of connection details, line by line: every connection-string password masked; nothing
// when one cannot be found for certain.
std::optional<QString> maskConnectionText(const QString& text);

} // namespace SupportRedaction
