// SDL's sound code calls two of emscripten's own page functions, which a program only gets when
// something asks for them: PageSoundSupport does, and does nothing else.
mergeInto(LibraryManager.library, {
  PageSoundSupport__deps: ['$autoResumeAudioContext', '$dynCall'],
  PageSoundSupport: function() {},
});
