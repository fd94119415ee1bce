#pragma once
// The small messages the POP3 benchmarks put into their Dovecot mailbox.

#include <string>
#include <vector>

// `count` short messages, numbered from 1 in their sender, Subject ("message n") and Message-ID.
std::vector<std::string> NumberedMessages(int count);
