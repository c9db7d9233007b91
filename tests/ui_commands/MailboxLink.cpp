// The support mail tests read the test server's messages with the dispatch tests' reader.
#include "../mail_dispatch/Mailbox.cpp"
