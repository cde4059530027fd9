-- Stage 1 "Crystal Depths": enemy behaviour for the caves.
-- The game calls EnemyN(id, age) for every enemy of kind N each frame and BossN(id, age) for the
-- boss met in stage section N. Only locals and functions are defined at load time.

local PI = math.pi

local function Every(id, age, times)
  local period = math.max(1, math.floor(GetShotInterval(id) * times))
  return age % period == 0
end

local function Fan(id, count, spread, factor)
  local aim = GetHomingDegree(id)
  for k = 0, count - 1 do
    SetShot(id, aim + (k - (count - 1) / 2) * spread, factor)
  end
end

local function Ring(id, count, turn, factor)
  for k = 0, count - 1 do
    SetShot(id, turn + k * 2 * PI / count, factor)
  end
end

-- Drone: steers toward the ship's height, never faster than 1.5 pixels a frame up or down.
function Enemy0(id, age)
  local dy = GetPlayerY() - GetEnemyY(id)
  SetSpeedY(id, math.max(-1.5, math.min(1.5, dy / 40)))
  if GetStage() >= 1 and age % 90 == 40 then Fan(id, 1, 0, 1) end
end

-- Dart: a straight pass that fires sideways volleys once it is ahead of the ship.
-- param 1 once it has fired.
function Enemy1(id, age)
  if GetParam(id) == 0 and GetEnemyX(id) < GetPlayerX() + 200 then
    Fan(id, 1 + GetStage(), 0.35, 1)
    SetParam(id, 1)
  end
  if age > 20 then SetSpeedX(id, GetSpeedX(id) * 1.01) end
end

-- Turret: drops to the floor and lobs crystal shards upward in a fan.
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
    return
  end
  if Every(id, age, 11) and GetEnemyX(id) < 620 then
    for k = -1, 1 do SetShot(id, -PI / 2 - 0.6 + k * 0.35, 0.8) end
    if GetLife(id) < 60 then Fan(id, 1, 0, 1.2) end
  end
end

-- Carrier: stops in the middle of the cave and sends out darts; when hurt it sheds a ring.
function Enemy3(id, age)
  if GetEnemyX(id) < 480 and GetParam(id) < 4 then SetSpeedX(id, -GetStageSpeed()) end
  if age % 80 == 79 and GetParam(id) < 4 and GetEnemyX(id) < 600 then
    SetEnemy(GetEnemyX(id) - 20, GetEnemyY(id), 1)
    SetParam(id, GetParam(id) + 1)
  end
  if GetParam(id) >= 4 then SetSpeedX(id, -GetSpeed(id) * 1.5) end
  if GetLife(id) < 40 and Every(id, age, 6) then Ring(id, 6, age / 7, 0.7) end
end

local function Sway(id, age, amount)
  SetSpeedY(id, math.sin(age / 50) * amount)
end

function Boss0(id, age)
  Sway(id, age, 1.0)
  if Every(id, age, 4) then Fan(id, 2, 0.3, 1) end
end

function Boss1(id, age)
  Sway(id, age, 1.2)
  if Every(id, age, 3) then Fan(id, 3, 0.3, 1) end
end

-- The crystal guardian: shard curtains, then aimed bursts with a ring, then a frantic rain.
function Boss2(id, age)
  Sway(id, age, 1.4)
  local life = GetLife(id)
  if life > 66 then
    if Every(id, age, 2) then
      local gap = math.sin(age / 40) * 0.5
      SetShot(id, PI + gap - 0.5, 0.9)
      SetShot(id, PI + gap + 0.5, 0.9)
    end
    if Every(id, age, 8) then Fan(id, 1, 0, 1.3) end
  elseif life > 33 then
    if Every(id, age, 5) then Fan(id, 5, 0.16, 1.1) end
    if Every(id, age, 9) then Ring(id, 12, age / 20, 0.7) end
  else
    if Every(id, age, 0.8) then SetShot(id, PI * 0.5 + math.sin(age / 9) * 1.3 + PI / 2, 0.8) end
    if Every(id, age, 5) then Fan(id, 3, 0.25, 1.2) end
    if Every(id, age, 15) then SetEnemy(GetEnemyX(id), GetEnemyY(id), 0) end
  end
end
