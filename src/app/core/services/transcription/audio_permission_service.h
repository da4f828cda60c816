#pragma once

/// Handed to the playback service and its state holder; playing a recording needs no permission here.
class AudioPermissionService {};
