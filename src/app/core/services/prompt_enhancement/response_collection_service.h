#pragma once

/// Gathers the user's answers to follow-up questions; it offers no operation yet.
class ResponseCollectionService {
public:
    ResponseCollectionService() = default;
};
