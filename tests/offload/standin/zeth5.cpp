// The card threading runtime the worker library is shipped with: the stand-in cards need only its file.
