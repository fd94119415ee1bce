#pragma once
// The Date: header of a mail as a point in time, for the message list's date column.

#include <QDateTime>
#include <string_view>

// The date of an RFC 2822 Date: value (section 3.3), with the obsolete forms of section 4.3
// read as that section says: two- and three-digit years, zone names (UT, GMT, the US zones;
// military letters and unknown names count as -0000), comments, a missing zone (-0000).
// A day of the week that does not match the date is ignored: the date decides. Invalid when
// the value is empty or no date can be read from it.
QDateTime ParseMailDate(std::string_view value);
