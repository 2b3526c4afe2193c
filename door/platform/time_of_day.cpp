/*
 * Gives the clock's current time of day as minutes or seconds counted from midnight.
 */
#include "door/platform/time_of_day.h"

#include "door/platform/platform.h"

namespace splbay {

int MinuteOfDay() {
  LocalTime t = g_platform.clock->Now();
  return t.hour * 60 + t.minute;
}

int32_t SecondsOfDay() {
  LocalTime t = g_platform.clock->Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace splbay
