#pragma once
// Gameplay datagrams: players' input commands and the host's snapshots.
#include <array>
#include <variant>
#include <vector>

#include "multiplayer/protocol/wire.hpp"

namespace multiplayer::protocol {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kMaxPitch = 1.55f;
// Angle quantisation step, pi / 32767 in single precision.
inline constexpr float kAngleStep = 9.5876727e-05f;
inline constexpr float kVelocityStep = 0.02f;
inline constexpr std::size_t kMaxInputs = 5;
inline constexpr std::size_t kMaxPawns = 18;
inline constexpr std::size_t kInputSize = 22;
inline constexpr std::size_t kPawnSize = 29;

struct InputCmd {
  std::uint32_t sequence = 0;
  std::int8_t move_x = 0;
  std::int8_t move_y = 0;
  float yaw = 0;
  float pitch = 0;
  std::uint16_t buttons = 0;  // 11 bits
  std::uint8_t mode = 0;      // three-way byte: 0, 1 or 2
  std::uint8_t duration_ms = 0;
  std::uint32_t aux = 0;  // carried unchanged
  friend bool operator==(const InputCmd&, const InputCmd&) = default;
};

struct PawnState {
  std::uint16_t id = 0;
  std::array<float, 3> position{};
  std::array<float, 3> velocity{};
  float yaw = 0;
  float pitch = 0;
  std::uint8_t state_a = 0;  // 0 to 100
  std::uint8_t state_b = 0;  // 0 to 2
  std::uint8_t state_c = 0;  // 0 or 1
  std::uint8_t state_d = 0;
  std::uint8_t flags = 0;  // bit 7 clear
  friend bool operator==(const PawnState&, const PawnState&) = default;
};

struct Snapshot {
  PeerId target = 0;
  std::uint32_t tick = 0;
  std::uint16_t sequence = 0;
  std::uint32_t ack = 0;
  std::uint8_t delay = 0;
  std::vector<PawnState> pawns;
  Bytes extra;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

namespace gameplay {
struct Inputs {
  std::vector<InputCmd> commands;
  friend bool operator==(const Inputs&, const Inputs&) = default;
};
struct InputDelivery {
  PeerId sender = 0;
  std::vector<InputCmd> commands;
  friend bool operator==(const InputDelivery&, const InputDelivery&) = default;
};
}  // namespace gameplay

using Gameplay = std::variant<gameplay::Inputs, gameplay::InputDelivery, Snapshot>;

base::Result<void> check_input(const InputCmd& command);
base::Result<void> check_pawn_state(const PawnState& pawn);

base::Result<void> encode_inputs(base::ByteWriter& buffer, std::span<const InputCmd> commands);
base::Result<std::vector<InputCmd>> decode_inputs(base::ByteReader& cursor);

base::Result<Bytes> encode_gameplay(const Gameplay& message);
base::Result<Gameplay> decode_gameplay(std::span<const std::uint8_t> bytes);

// What a forwarder needs of a gameplay packet. check_gameplay accepts and
// refuses exactly what decode_gameplay does, with the same words, but builds
// nothing: the packet's bytes can then be passed on as they are.
struct GameplayView {
  Kind kind = Kind::Inputs;
  PeerId target = 0;       // a snapshot's
  std::uint32_t tick = 0;  // a snapshot's
  // Inputs and InputDelivery: the command count and the commands.
  std::span<const std::uint8_t> commands;
};
base::Result<GameplayView> check_gameplay(std::span<const std::uint8_t> bytes);

// The InputDelivery of `sender` for the commands of an Inputs packet (as
// check_gameplay found them), written into `out`; the packet's size.
inline constexpr std::size_t kMaxInputDeliverySize = kHeaderSize + 2 + 1 + kMaxInputs * kInputSize;
std::size_t write_input_delivery(PeerId sender, std::span<const std::uint8_t> commands,
                                 std::span<std::uint8_t, kMaxInputDeliverySize> out);

// Wire form of a velocity component or an angle; never fails.
std::int16_t quantise(float value, float step);

}  // namespace multiplayer::protocol
