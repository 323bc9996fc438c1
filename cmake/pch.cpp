// Carries the precompiled Qt headers that every room reuses.
