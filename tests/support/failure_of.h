#pragma once
// What tests most often ask of an operation that may fail: the message it raised.

#include "platform/runtime.h"

#include <string>

// The message of the exception an operation raised, "" when it raised none.
template <class Operation> std::string FailureOf(Operation operation) {
    try {
        operation();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "";
}
