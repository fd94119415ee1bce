#pragma once
// The socket layer's exceptions. A handler for ESockError also catches EAbortError.

#include "platform/runtime.h"

class ESockError : public Exception {
public:
    using Exception::Exception;
};

// A send or a line read ended by a cancel or a time-out.
class EAbortError : public ESockError {
public:
    using ESockError::ESockError;
};
