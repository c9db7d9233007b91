#pragma once

#include <QString>

// The one rule for which names name a secret, in the texts the program keeps for its user alone:
// the run log, its status pages and the connection properties a window lists. A name splits into
// parts at every character that is no letter (digits, "_", "-", ".", blanks) and where a
// lower-case letter meets an upper-case one ("DbPassword", "PINCode"); letter case, accents and
// full-width forms aside, it names a secret when a part, or a run of parts, is one of the secret
// words whole: "DbPassword", "Api_Key" and "SIM PIN" do; "Author", "Keyword", "KeyAccount",
// "Hotkey", "Compass", "PassengerCount" and "Upward" do not. A word list always misses names:
// what leaves the machine (the support mail's copies) does not rest on it, and leaves every
// parameter and logon value out (SupportRedaction).
namespace SecretNames {

// The secret words, a blank between the parts of one made of several.
inline constexpr const char16_t* kSecretWords[] = {
    u"password",    u"passwd",     u"passwort",     u"pwd",        u"pw",       u"pswd",
    u"pass",        u"passcode",   u"passphrase",   u"secret",     u"token",    u"bearer",
    u"jwt",         u"credential", u"credentials",  u"pin",        u"pincode",  u"puk",
    u"cvv",         u"cvc",        u"otp",          u"psk",        u"apikey",   u"api key",
    u"private key", u"access key", u"kennwort",     u"wachtwoord", u"lösenord", u"passord",
    u"adgangskode", u"salasana",   u"mot de passe", u"motdepasse", u"mdp",      u"contraseña",
    u"clave",       u"senha",      u"hasło",        u"jelszó",     u"heslo",    u"пароль",
    u"パスワード",  u"密码",       u"密碼",         u"口令",       u"암호",     u"비밀번호"};

bool isSecret(const QString& name);

} // namespace SecretNames
