# The entries every archiver stand-in over the shared core exports, for prefix P.
function(quarno_archiver_entries out prefix)
  set(${out} ${prefix} ${prefix}OpenArchive ${prefix}FindFirst ${prefix}FindNext
      ${prefix}CloseArchive ${prefix}CheckArchive ${prefix}SetOwnerWindowEx
      ${prefix}KillOwnerWindowEx ${prefix}ExtractMem PARENT_SCOPE)
endfunction()
