#pragma once
// The UI layer's process-wide flags: none. The chat's open line is
// ui::chat::ChatInput (its pending echoes ui::chat::ChatEchoes) and the HUD's
// name tags are ui::hud::NameTagStore, resources the systems declare.
