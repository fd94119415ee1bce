// A converter library that lacks NkfConvert, for the loader tests.

extern "C" {

void GetNkfVersion(char* buffer) {
    buffer[0] = '\0';
}

void SetNkfOption(const char*) {}

} // extern "C"
