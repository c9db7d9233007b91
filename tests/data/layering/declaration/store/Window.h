#pragma once

// Names a class of a floor above by a declaration only: no include runs up, yet the store now
// knows the mail code.
class Mailer;
