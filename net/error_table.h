#pragma once
// The texts of the WinSock error numbers, as the user reads them.

// The table's text for the number, or null when the table has none.
const char* WinsockErrorText(int ErrorNo);
