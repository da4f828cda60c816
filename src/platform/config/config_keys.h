#pragma once

/// Names of the deployment's configuration values: the key in config.json, and in upper case after
/// "QUILLOX_" the environment variable that overrides it.
namespace ConfigKeys {
inline constexpr char kPrivacyPolicyUrl[] = "privacy_policy_url";
/// Address of an outside web page that compares AI models, opened by the model picker's "Learn More".
inline constexpr char kModelsComparisonUrl[] = "models_comparison_url";
/// Base address of the AI model gateway's API; the paths of its calls are appended to it.
inline constexpr char kGatewayUrl[] = "gateway_url";
/// Bearer key of the AI model gateway.
inline constexpr char kGatewayApiKey[] = "gateway_api_key";
/// Base address of the hosted backend (auth, tables, storage, functions) and its public anonymous key;
/// without both the App works signed out and keeps nothing in the cloud.
inline constexpr char kBackendUrl[] = "backend_url";
inline constexpr char kBackendAnonKey[] = "backend_anon_key";
/// Address of the backend's realtime socket when it is not the one below the backend URL, as
/// "ws://127.0.0.1:54322/realtime/v1/websocket"; the anonymous key is added to it.
inline constexpr char kBackendRealtimeUrl[] = "backend_realtime_url";
/// Host of the sign-in provider's profile pictures, the one host besides the backend's storage that avatars
/// load from (over https).
inline constexpr char kAvatarHost[] = "avatar_host";
/// Base address of the company-logo search service; "/search" is appended to it.
inline constexpr char kLogoSearchUrl[] = "logo_search_url";
/// Key of the company-logo search service, sent in the authorization header.
inline constexpr char kLogoSearchApiKey[] = "logo_search_api_key";
/// Second key of the company-logo search service; carried to the search worker, never sent.
inline constexpr char kLogoSearchPrivateKey[] = "logo_search_private_key";
/// Base address and key of event analytics; without both nothing is sent there.
inline constexpr char kAnalyticsUrl[] = "analytics_url";
inline constexpr char kAnalyticsApiKey[] = "analytics_api_key";
/// Base address and key of crash reporting.
inline constexpr char kCrashReportingUrl[] = "crash_reporting_url";
inline constexpr char kCrashReportingApiKey[] = "crash_reporting_api_key";
/// Base address and key of the app-events service.
inline constexpr char kAppEventsUrl[] = "app_events_url";
inline constexpr char kAppEventsApiKey[] = "app_events_api_key";
/// Base address and project key of product analytics.
inline constexpr char kProductAnalyticsUrl[] = "product_analytics_url";
inline constexpr char kProductAnalyticsApiKey[] = "product_analytics_api_key";
/// Base address and key of the in-app feedback service.
inline constexpr char kFeedbackUrl[] = "feedback_url";
inline constexpr char kFeedbackApiKey[] = "feedback_api_key";
/// Addresses of the three animated emoji pictures of the sign-in screen's welcome text (a writing hand,
/// an artist, a crystal ball); without one its line shows the words alone.
inline constexpr char kWelcomeWritingHandEmojiUrl[] = "welcome_emoji_writing_hand_url";
inline constexpr char kWelcomeArtistEmojiUrl[] = "welcome_emoji_artist_url";
inline constexpr char kWelcomeCrystalBallEmojiUrl[] = "welcome_emoji_crystal_ball_url";
/// Addresses of the animated emoji pictures of the chat's empty states (the writing hand and the artist
/// are the welcome text's); without one the colour emoji shows.
inline constexpr char kGreetingEmojiUrl[] = "greeting_emoji_url";
inline constexpr char kDetectiveEmojiUrl[] = "emoji_detective_url";
inline constexpr char kBubblesEmojiUrl[] = "emoji_bubbles_url";
inline constexpr char kRocketEmojiUrl[] = "emoji_rocket_url";
/// Address of the how-to video the Ask empty state links to; without it the button is not shown.
inline constexpr char kHowToVideoUrl[] = "how_to_video_url";
/// Public address of the community site, the start of a shared post's link; without it a post has no
/// share control.
inline constexpr char kCommunitySiteUrl[] = "community_site_url";
/// Address of the picture the post composer's picture button attaches; without it the button is hidden.
inline constexpr char kComposerPlaceholderImageUrl[] = "composer_placeholder_image_url";
/// Address of the community's invite link, opened by the prompt library's "Suggest a Prompt"; without it
/// the button is not shown.
inline constexpr char kCommunityInviteUrl[] = "community_invite_url";
/// Address of the small emoji picture beside the chat-history tab's title; without one the title stands
/// alone.
inline constexpr char kChatHistoryEmojiUrl[] = "chat_history_emoji_url";
/// Address of the small emoji picture beside the discovery tab's title; without one the title stands
/// alone.
inline constexpr char kDiscoveryEmojiUrl[] = "discovery_emoji_url";
/// Address of the thinking-face picture in front of an answer still being written; without one, or when
/// it cannot be loaded, the face is drawn from the colour emoji font.
inline constexpr char kThinkingFaceUrl[] = "thinking_face_url";
/// System-wide hot key that shows or hides the overlay panel, as "Super+Shift+B".
inline constexpr char kOverlayHotKey[] = "overlay_hot_key";
/// System-wide hot key that starts dictation into the App.
inline constexpr char kVoiceHotKey[] = "voice_hot_key";
/// System-wide hot key that starts dictation pasted into the frontmost application.
inline constexpr char kWhisperFlowHotKey[] = "whisper_flow_hot_key";
/// Address the host downloads the dictation's speech model from when it is not on disk.
inline constexpr char kSpeechModelUrl[] = "speech_model_url";
}  // namespace ConfigKeys

/// Values that apply when the deployment sets none.
namespace ConfigDefaults {
/// The gateway's public API address.
inline constexpr char kGatewayUrl[] = "https://openrouter.ai/api/v1";
inline constexpr char kOverlayHotKey[] = "Super+Shift+B";
inline constexpr char kVoiceHotKey[] = "Super+Shift+V";
inline constexpr char kWhisperFlowHotKey[] = "Super+Shift+W";
/// Where Google accounts keep their profile pictures.
inline constexpr char kAvatarHost[] = "lh3.googleusercontent.com";
}  // namespace ConfigDefaults
