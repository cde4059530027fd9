function Enemy0(id) local s = ('x'):rep(1e5):gsub('.-.-.-y', '') end
function Enemy1(id) for i = 1, 1e9 do pcall(string.find, ('a'):rep(5000), '.-.-.-b') end end
function Enemy3(id) return ('a'):match(string.rep('a*', 300)) end
