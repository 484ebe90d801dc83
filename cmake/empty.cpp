// Placeholder translation unit for a folder that has no sources of this kind yet.
