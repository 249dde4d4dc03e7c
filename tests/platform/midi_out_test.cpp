// MIDI output: the in-memory test ports record what is sent; the system's ports are absent
// without a sequencer and nothing fails.
#include "platform/midi_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

using namespace tarvo::platform;

namespace {

// Drives MIDI output through in-memory ports, set up afresh for each test, whose event log shows
// which calls reached a port. Every test must close what it opens, since teardown expects no open
// port before it removes the test ports. The last test uses no fixture and asks the system itself.
class MidiOut : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *names[] = {"Tarvo Synth MIDI", "!Broken Port", "Other"};
    midiTestPortsSet(names, 3);
    midiTestEventsClear();
  }
  void TearDown() override {
    EXPECT_EQ(midiOutOpenCount(), 0u);
    midiTestPortsSet(nullptr, 0);
  }
};

TEST_F(MidiOut, ListsTheTestPortsWithTheirNames) {
  ASSERT_EQ(midiOutCount(), 3u);
  char name[kMidiProductNameSize];
  ASSERT_EQ(midiOutProductName(0, name), 0);
  EXPECT_STREQ(name, "Tarvo Synth MIDI");
  ASSERT_EQ(midiOutProductName(1, name), 0);
  // The leading "!" marks a port that refuses to open and is not part of its name.
  EXPECT_STREQ(name, "Broken Port");
  EXPECT_EQ(midiOutProductName(3, name), 1);
  EXPECT_STREQ(name, "");
}

TEST_F(MidiOut, RecordsEveryCallWithTheExactMessage) {
  MidiOutHandle port = nullptr;
  ASSERT_EQ(midiOutOpen(2, &port), 0);
  // The status is the low byte: 0x90 is note on, then note 0x3C and velocity 0x64.
  EXPECT_EQ(midiOutShortMsg(port, 0x643C90), 0);
  EXPECT_EQ(midiOutReset(port), 0);
  EXPECT_EQ(midiOutClose(port), 0);
  ASSERT_EQ(midiTestEventCount(), 4u);
  EXPECT_EQ(midiTestEvent(0).kind, MidiEventKind::Open);
  EXPECT_EQ(midiTestEvent(0).port, 2u);
  EXPECT_EQ(midiTestEvent(1).kind, MidiEventKind::Message);
  EXPECT_EQ(midiTestEvent(1).message, 0x643C90u);
  EXPECT_EQ(midiTestEvent(2).kind, MidiEventKind::Reset);
  EXPECT_EQ(midiTestEvent(3).kind, MidiEventKind::Close);
}

TEST_F(MidiOut, APortThatRefusesToOpenAndAMissingPortFail) {
  // A non-null start shows that a failed open clears the handle.
  MidiOutHandle port = reinterpret_cast<MidiOutHandle>(1);
  EXPECT_EQ(midiOutOpen(1, &port), 1);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(midiOutOpen(7, &port), 1);
  EXPECT_EQ(midiTestEventCount(), 0u);
}

TEST(MidiOutSystem, WithoutASequencerThereAreNoPorts) {
  if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
  EXPECT_EQ(midiOutCount(), 0u);
  char name[kMidiProductNameSize];
  EXPECT_EQ(midiOutProductName(0, name), 1);
  MidiOutHandle port = nullptr;
  EXPECT_EQ(midiOutOpen(0, &port), 1);
  EXPECT_EQ(midiOutOpenCount(), 0u);
}

}  // namespace
