// Removed once the service layer has its first source.
