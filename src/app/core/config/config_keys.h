#pragma once

/// Names of the deployment's configuration values: the key in config.json, and in upper case after
/// "QUILLOX_" the environment variable that overrides it.
namespace ConfigKeys {
inline constexpr char kPrivacyPolicyUrl[] = "privacy_policy_url";
}  // namespace ConfigKeys
