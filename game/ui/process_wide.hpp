#pragma once
// The UI layer's process-wide flags, each one value for the whole program
// and written by one system; the rest of the UI's state is ECS data.
#include <atomic>

namespace ui::chat {
// Set while the chat's input line is open; the input suspension follows it.
std::atomic<bool>& chat_open();
}  // namespace ui::chat
