// A substitute device that sounds: FluidSynth plays what the engine sent to the device as it
// plays a SoundFont 2.01 bank made of the device's last hydra image and its sample memory.
//
// Output is the system's audio (FluidSynth's default audio driver) or a WAV file. A WAV device
// records every event with its arrival time in frames and renders the whole session offline
// when the device is closed, so that the same events always give the same PCM; the event log
// can be written beside it. The bank is assembled in memory and handed to FluidSynth through a
// SoundFont loader whose file callbacks read that memory; no file is written for it.
#pragma once

#include <cstdint>
#include <string>

#include "substitute.h"

namespace substitute {

// Starts sounding an opened device, as its settings (or TARVO_SOUND, which overrides them for
// every device) ask: nothing for a silent device. False when the output cannot be started
// (the audio driver failed, or a WAV setting without a path); `why` then says what failed.
bool soundStart(Manager &m, Device &d, std::string *why);
// Ends the sound of a device: a WAV device renders its file now (false when the file could
// not be written).
bool soundStop(Device &d);

// The device accepted a hydra image: its one preset plays from now on (on every channel).
void soundImage(Device &d);
// A MIDI short message (status in the lowest byte). Bank select and program change select
// the device's one preset again.
void soundShort(Device &d, std::uint32_t message);
// A dispatch message with packed MIDI data (MGR_NOTE_ON ... MGR_CHN_PRESSURE), on channel 1.
void soundMessage(Device &d, std::uint32_t message, std::uint32_t packed);
// A play record the device accepted: a RAM sample sounds at its own pitch moved by the
// record's offset, looping between the record's points when they differ, until it is stopped.
void soundPlay(Device &d, const MgrPlayRecord &record);

}  // namespace substitute
