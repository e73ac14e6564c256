// DeviceLog: the sound libraries' own lines, caught while the sound device opens.
//
// On a machine without sound, ALSA and OpenAL Soft each write lines of their own to standard
// error. Before the device opens, ALSA's error handler becomes ours (libasound is found at run
// time, so nothing needs ALSA's headers) and OpenAL Soft writes its log into an anonymous file
// of ours, unless the player set ALSOFT_LOGLEVEL or ALSOFT_LOGFILE. Every caught line becomes a
// debug line ("alsa: ...", "openal: ..."), and the device's own line names the cause.
#pragma once

#include <string>

namespace tiles {

class DeviceLog {
 public:
  // Before the device opens; the libraries' settings are made once a process.
  static void Catch();
  // Logs the lines caught since the last call as debug lines and returns the likeliest cause
  // of a failure among them: ALSA's first line, else OpenAL Soft's last error ("" when none).
  static std::string Collect();
};

}  // namespace tiles
