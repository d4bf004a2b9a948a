/*
 * Checks the message and the code of the error that usb_error builds from a step and a libusb
 * error code. The message is the step, a colon and libusb's own words; on Linux, access denied and
 * busy are followed by a hint. Messages without a hint are compared whole, while hinted ones are
 * checked by their start and by the fragments a user needs, since those fragments are expected on
 * Linux alone.
 */
#include "usb/usb_error.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <string>

namespace {

using tagpush::usb::usb_error;

TEST(UsbError, NamesTheStepAndLibusbsWords) {
  EXPECT_EQ(std::string(usb_error("cannot claim interface 0", LIBUSB_ERROR_PIPE).what()),
            "cannot claim interface 0: Pipe error");
}

TEST(UsbError, AccessDeniedSaysHowTheUdevRuleGrantsAccess) {
  const std::string text = usb_error("cannot open the device", LIBUSB_ERROR_ACCESS).what();
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves room
  // for the hint after it.
  EXPECT_EQ(text.rfind("cannot open the device: Access denied (insufficient permissions)", 0), 0u)
      << text;
#ifdef __linux__
  EXPECT_NE(text.find("70-tagpush.rules"), std::string::npos) << text;
  EXPECT_NE(text.find("udevadm control --reload"), std::string::npos) << text;
  EXPECT_NE(text.find("desktop session"), std::string::npos) << text;
  EXPECT_NE(text.find("usermod -aG lp USER, then log in again"), std::string::npos) << text;
  // One line, one sentence: the failure line stays a single report line.
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  // A full stop before a space would begin a second sentence. The one in "70-tagpush.rules" has no
  // space after it and does not count.
  EXPECT_EQ(text.find(". "), std::string::npos) << text;
#endif
}

TEST(UsbError, ABusyDeviceNamesTheUsualHolders) {
  const std::string text = usb_error("cannot claim interface 0", LIBUSB_ERROR_BUSY).what();
  EXPECT_EQ(text.rfind("cannot claim interface 0: Resource busy", 0), 0u) << text;
#ifdef __linux__
  for (const char* holder : {"usblp", "modprobe -r usblp", "CUPS", "ipp-usb"}) {
    EXPECT_NE(text.find(holder), std::string::npos) << holder << " in " << text;
  }
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find(". "), std::string::npos) << text;
#endif
}

TEST(UsbError, OnlyAccessDeniedAndBusyGetAHintAndEveryFailureKeepsItsCode) {
  for (int code : {LIBUSB_ERROR_IO, LIBUSB_ERROR_NO_DEVICE, LIBUSB_ERROR_PIPE, LIBUSB_ERROR_TIMEOUT,
                   LIBUSB_ERROR_NOT_SUPPORTED, LIBUSB_ERROR_OTHER}) {
    const tagpush::usb::UsbError error = usb_error("doing", code);
    // Comparing the whole text makes a hint on one of these codes fail the test.
    EXPECT_EQ(std::string(error.what()), std::string("doing: ") + libusb_strerror(code));
    EXPECT_EQ(error.code(), code);
  }
  EXPECT_EQ(usb_error("doing", LIBUSB_ERROR_BUSY).code(), LIBUSB_ERROR_BUSY);
  EXPECT_EQ(usb_error("doing", LIBUSB_ERROR_ACCESS).code(), LIBUSB_ERROR_ACCESS);
}

}  // namespace
