/*
 * Finds a profile by exact, case-sensitive name; the result has static lifetime.
 */
#include "platform/machine/profiles.h"

namespace machine {

const Profile* FindProfile(std::string_view name) {
  for (const Profile* profile : kProfiles) {
    if (profile->name == name) return profile;
  }
  return nullptr;
}

}  // namespace machine
