#pragma once
// The root of the component family's classes, so that an event can name its sender.

#include <functional>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
