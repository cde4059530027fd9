-- A tree of new coroutines, each running fewer instructions than a hook interval.
local function f() for i = 1, 300 do end pcall(coroutine.wrap(f)) pcall(coroutine.wrap(f)) end
function Enemy0(id, age) f() end
function Enemy1(id, age) pcall(coroutine.wrap(function() while true do end end)) SetParam(id, 2) end
function Boss0(id, age) local co = coroutine.create(function() while true do coroutine.yield() end end)
  for i = 1, 1e9 do coroutine.resume(co) end end
