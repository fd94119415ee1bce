#pragma once
// A long mailbox made from a few samples, so the demo's message list has something to show.

#include <cstddef>
#include <string>
#include <vector>

// The samples as they are, then copies of them in turn until there are `count` messages. Copy
// number n (counting every message from 1) ends its Subject with " #n" and has a Message-ID of its
// own; the rest of each copy is its sample's. Messages have CR LF line ends.
std::vector<std::string> Multiplied(const std::vector<std::string>& samples, std::size_t count);
