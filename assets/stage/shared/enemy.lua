-- Shared fallback enemy behaviour ("data\enemy.lua"): used when a stage has no script of its own
-- or its script does not load. Plain patterns that suit any stage.

local PI = math.pi

local function Every(id, age, times)
  local period = math.max(1, math.floor(GetShotInterval(id) * times))
  return age % period == 0
end

local function Aimed(id, factor)
  SetShot(id, GetHomingDegree(id), factor)
end

-- Drone: a gentle wave.
function Enemy0(id, age)
  SetSpeedY(id, math.sin(age / 25))
  if GetStage() >= 1 and age == 70 then Aimed(id, 1) end
end

-- Dart: straight and fast, one aimed shot.
function Enemy1(id, age)
  if age == 40 then Aimed(id, 1) end
end

-- Turret: settles on the ground and fires now and then.
function Enemy2(id, age)
  SetSpeedX(id, -GetStageSpeed())
  if GetParam(id) == 0 then
    if CheckGroundHit(id) == 1 then
      SetEnemyY(id, math.floor(GetEnemyY(id) / 32) * 32 - 15)
      SetSpeedY(id, 0)
      SetParam(id, 1)
    else
      SetSpeedY(id, 3)
    end
  elseif Every(id, age, 10) and GetEnemyX(id) < 620 then
    Aimed(id, 0.9)
  end
end

-- Carrier: slow, launches two drones.
function Enemy3(id, age)
  if age % 80 == 40 and GetParam(id) < 2 then
    SetEnemy(GetEnemyX(id) - 20, GetEnemyY(id), 0)
    SetParam(id, GetParam(id) + 1)
  end
end

local function BossPattern(id, age, rings)
  SetSpeedY(id, math.sin(age / 60) * 1.2)
  if Every(id, age, 4) then Aimed(id, 1.1) end
  if rings and Every(id, age, 10) then
    for k = 0, 9 do SetShot(id, age / 30 + k * PI / 5, 0.8) end
  end
end

function Boss0(id, age) BossPattern(id, age, false) end
function Boss1(id, age) BossPattern(id, age, GetLife(id) < 50) end
function Boss2(id, age) BossPattern(id, age, true) end
