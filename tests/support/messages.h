#pragma once
// A message sink that records what the conversion shows, in order.
#include <string>
#include <vector>

#include "platform/messagebox.h"

class RecordingSink : public IMessageSink {
public:
    void ShowMessage(const char* text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};
