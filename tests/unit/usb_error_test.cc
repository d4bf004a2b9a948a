#include "usb/usb_error.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <string>

namespace {

using tagpush::usb::usb_error;

TEST(UsbError, NamesTheStepAndLibusbsWords) {
  EXPECT_EQ(std::string(usb_error("cannot claim interface 0", LIBUSB_ERROR_BUSY).what()),
            "cannot claim interface 0: Resource busy");
}

TEST(UsbError, AccessDeniedSaysHowTheUdevRuleGrantsAccess) {
  const std::string text = usb_error("cannot open the device", LIBUSB_ERROR_ACCESS).what();
  EXPECT_EQ(text.rfind("cannot open the device: Access denied (insufficient permissions)", 0), 0u)
      << text;
#ifdef __linux__
  EXPECT_NE(text.find("70-tagpush.rules"), std::string::npos) << text;
  EXPECT_NE(text.find("udevadm control --reload"), std::string::npos) << text;
  // One line, one sentence: the failure line stays a single report line.
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find(". "), std::string::npos) << text;
#endif
}

TEST(UsbError, OnlyAccessDeniedGetsTheHint) {
  for (int code : {LIBUSB_ERROR_IO, LIBUSB_ERROR_NO_DEVICE, LIBUSB_ERROR_BUSY, LIBUSB_ERROR_PIPE,
                   LIBUSB_ERROR_TIMEOUT, LIBUSB_ERROR_NOT_SUPPORTED, LIBUSB_ERROR_OTHER}) {
    const std::string text = usb_error("doing", code).what();
    EXPECT_EQ(text, std::string("doing: ") + libusb_strerror(code));
  }
}

}  // namespace
