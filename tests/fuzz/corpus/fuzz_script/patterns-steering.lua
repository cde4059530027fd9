function Enemy0(id, age)
  local a, b, c = ('speed=3 angle=45'):find('(%a+)=(%d+)', age % 5 - 2)
  for k, v in ('k=v, x=%b()'):gmatch('(%w+)=([^,]*)') do SetParam(id, #k + #v) end
  local s, n = ('hello world'):gsub('%f[%w]%w+', { hello = 'bye' }, 1)
  SetSpeedX(id, n + (tonumber(('x12'):match('%d+')) or 0))
end
function Enemy1(id) local s = ('ab'):rep(50):gsub('(a)(b)', function(x, y) return y .. x end) end
function Enemy2(id) string.find(string.rep('a', 40), 'a-a-a-a-a-a-a-a-b') end
function Boss0(id, age) pcall(string.match, 'x', '[a') SetParam(id, ('()a()'):len()) end
